#include "app/StartupGuards.h"

#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace app {

using platform::NamedLock;
using platform::Sjis;

StartupGuard RunStartupGuards() {
  StartupGuard guard;
  if (NamedLock::Exists(kProductLockName)) {
    platform::ShowInformation(Sjis("CORVANT 財務が起動しています。"));
    guard.outcome = StartupGuard::ProductRunning;
    guard.reason = "the accounting product is running (" +
                   platform::FromOsPath(NamedLock::PathFor(kProductLockName)) + " is locked)";
    return guard;
  }
  // Opening and creating are one step here, so two copies starting together cannot both win.
  NamedLock::Created created = NamedLock::Create(kToolLockName);
  guard.toolLock = std::move(created.lock);
  if (!guard.toolLock) {
    if (created.heldElsewhere) {
      platform::ShowInformation(Sjis("アプリケーションは既に起動しています。"));
      guard.outcome = StartupGuard::AlreadyRunning;
      guard.reason = "another copy is running (" +
                     platform::FromOsPath(NamedLock::PathFor(kToolLockName)) + " is locked)";
    } else {
      platform::ShowErrorBox(Sjis("起動を確認するロックファイルを作成できません。\r\n") +
                             platform::FromOsPath(created.error));
      guard.outcome = StartupGuard::LockFailed;
      guard.reason = "cannot create the lock file " + platform::FromOsPath(created.error);
    }
  }
  return guard;
}

}  // namespace app
