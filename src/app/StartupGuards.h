// The program entry's two guards: never beside the running accounting product, never twice.
#pragma once

#include <memory>
#include <string>

#include "app/StartupFailure.h"
#include "platform/NamedLock.h"

namespace app {

inline constexpr const char* kProductLockName = "KORAVIK000";
inline constexpr const char* kToolLockName = "KORAVIK_TOOLS";

struct StartupGuard {
  enum Outcome { Started, ProductRunning, AlreadyRunning, LockFailed } outcome = Started;
  // Held for the life of the process once started: its existence marks the running tool.
  std::unique_ptr<platform::NamedLock> toolLock;
  StartupFailure failure;  // why the start must end, for the program entry to tell
};

StartupGuard RunStartupGuards();

}  // namespace app
