// SIGTERM and SIGINT as a close request handled in the event loop, so a session
// logout or Ctrl+C ends the tool the way its Close button does.
#pragma once

#include <functional>

namespace ui {

// Call once after the application object exists and before any database is opened
// (the database library leaves handlers that are already set alone).
void InstallTerminationSignals(std::function<void()> onSignal);

}  // namespace ui
