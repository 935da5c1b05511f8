// ShowPreview: the engine's entry to the preview window, which the report component's
// Execute calls. The window itself is made by the program's user interface.
#pragma once

#include <functional>
#include <memory>

#include "engine/EngineContext.h"
#include "engine/RunBlock.h"

namespace preview {

class TImageDispForm;

// The preview window as ShowPreview drives it (the user interface implements it).
class ModalPreview {
 public:
  virtual ~ModalPreview() = default;
  virtual TImageDispForm& Form() = 0;
  // Opens the window maximised and returns when it has closed.
  virtual void ShowModal() = 0;
};

// Makes the window over a block, drawing and printing in a context.
using ModalPreviewFactory =
    std::function<std::unique_ptr<ModalPreview>(engine::EngineContext&, engine::TPVLMDEF&)>;

// Checks the block's files, prepares the printer and shows the window that `window` makes,
// modally; the window's result (false also when nothing could be shown, or with no factory).
bool ShowPreview(engine::EngineContext& context, engine::TPVLMDEF& block,
                 const ModalPreviewFactory& window);

}  // namespace preview
