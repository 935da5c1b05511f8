// The application control over Qt's event loop.
#pragma once

#include "platform/AppControl.h"

namespace ui {

class QtAppControl : public platform::TerminateFlag {
 public:
  void ProcessMessages() override;
  // Queues the loop's end: it takes effect when the message loop next runs.
  void RequestTerminate(const std::string& reason = {}) override;
};

}  // namespace ui
