// The application object as the program's logic sees it: pending messages and
// the end request, which takes effect only when the message loop next runs.
#pragma once

#include <string>

namespace platform {

class AppControl {
 public:
  virtual ~AppControl() = default;
  // Handles the window messages that are waiting, then returns.
  virtual void ProcessMessages() = 0;
  // Asks the application to end; reason (for batch mode's last line) is kept from the first call.
  virtual void RequestTerminate(const std::string& reason = {}) = 0;
  virtual bool Terminated() const = 0;
  virtual const std::string& TerminateReason() const = 0;
};

// The plain part of every implementation: the flag and its reason.
class TerminateFlag : public AppControl {
 public:
  void RequestTerminate(const std::string& reason = {}) override {
    if (!terminated_) reason_ = reason;
    terminated_ = true;
  }
  bool Terminated() const override { return terminated_; }
  const std::string& TerminateReason() const override { return reason_; }

 private:
  bool terminated_ = false;
  std::string reason_;
};

}  // namespace platform
