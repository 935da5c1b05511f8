// Work the window must not freeze for, such as opening the system database at start-up: the
// attach may wait on a far or silent server for its whole time-out, and reading the operator's
// definitions takes a round trip a statement.
#pragma once

#include <functional>

#include "platform/AppControl.h"

namespace app {

// Runs work on a thread of its own while the window's messages are handled; slow runs once, on
// this thread, when the work takes longer than a moment. The boxes and log lines of the work
// are shown and written here afterwards, in their order.
void WhileTheWindowWaits(platform::AppControl& app, const std::function<void()>& work,
                         const std::function<void()>& slow);

}  // namespace app
