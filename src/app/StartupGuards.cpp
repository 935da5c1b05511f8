/*
 * Runs the two start-up guards in order. A lock of the accounting product ends the start at once.
 * Otherwise the tool's own lock is created and kept in the guard, and failing that tells whether
 * another copy holds it or the file could not be made.
 */
#include "app/StartupGuards.h"

#include "platform/Paths.h"

namespace app {

using platform::NamedLock;

StartupGuard RunStartupGuards() {
  StartupGuard guard;
  // Checked before the tool lock is created, so a running product is reported even if a copy of
  // the tool is also running.
  if (NamedLock::Exists(kProductLockName)) {
    guard.outcome = StartupGuard::ProductRunning;
    guard.failure = ProductRunning(platform::FromOsPath(NamedLock::PathFor(kProductLockName)));
    return guard;
  }
  // Opening and creating are one step here, so two copies starting together cannot both win.
  NamedLock::Created created = NamedLock::Create(kToolLockName);
  guard.toolLock = std::move(created.lock);
  if (!guard.toolLock) {
    const std::string lockFile = platform::FromOsPath(NamedLock::PathFor(kToolLockName));
    // A lock held by another process means a second copy. Any other failure carries the system's
    // error as the detail.
    if (created.heldElsewhere) {
      guard.outcome = StartupGuard::AlreadyRunning;
      guard.failure = AlreadyRunning(lockFile);
    } else {
      guard.outcome = StartupGuard::LockFailed;
      guard.failure = LockNotCreated(lockFile, platform::FromOsPath(created.error));
    }
  }
  return guard;
}

}  // namespace app
