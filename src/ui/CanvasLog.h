// The calls drawn on a PDF or printer page, kept so that a part of the page can be drawn
// again into an image: those pages cannot combine a picture with what already lies under it.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Canvas.h"

namespace ui {

class CanvasLog {
 public:
  using Call = std::function<void(engine::Canvas&)>;

  void Add(Call call) {
    if (calls_.size() < kMaxCalls) {
      calls_.push_back(std::move(call));
    } else {
      complete_ = false;
    }
  }
  // False once a page drew more calls than are kept.
  bool Complete() const { return complete_; }
  void ReplayOnto(engine::Canvas& canvas) const {
    for (const Call& call : calls_) call(canvas);
  }

 private:
  static constexpr size_t kMaxCalls = 200'000;
  std::vector<Call> calls_;
  bool complete_ = true;
};

}  // namespace ui
