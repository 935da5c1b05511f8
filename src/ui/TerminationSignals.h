// SIGTERM and SIGINT as a close request handled in the event loop, so a session
// logout or Ctrl+C ends the tool the way its Close button does.
#pragma once

#include <functional>

namespace ui {

// Call first in main, before any thread exists: the two signals stay blocked in every
// thread, so no system call of the database engine is ever interrupted by them.
void BlockTerminationSignals();

// Call once the application object exists: a blocked signal then reaches onSignal
// through the event loop.
void InstallTerminationSignals(std::function<void()> onSignal);

}  // namespace ui
