/*
 * Runs RunStartupGuards, which looks for the product's named lock and then takes the tools' named
 * lock. ScopedEnv points XDG_RUNTIME_DIR at a temporary folder for each test, so the lock files
 * live there. The returned StartupGuard carries an outcome, the held tool lock and a failure whose
 * lines and reason are for the caller to show. The tests cover the product running, a second copy,
 * the tool lock's lifetime and a lock path that cannot be made.
 */
#include "app/StartupGuards.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Paths.h"
#include "support/Hex.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace app;
using platform::NamedLock;
using testsupport::FromHex;

class StartupGuardsTest : public ::testing::Test {
 protected:
  testsupport::TempDir runtime;
  testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path()};
  testsupport::ScopedScriptedDialogs dialogs;

  // The guard's failure is an information box whose first line is the message, the advice
  // below it; the guard shows nothing itself (the program entry does).
  void ExpectInformation(const StartupGuard& guard, const std::string& hex) {
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(guard.failure.information);
    ASSERT_GE(guard.failure.lines.size(), 3u);
    EXPECT_EQ(guard.failure.lines[0], FromHex(hex));
    // The advice's last line must contain the runtime folder as an OS path, where the lock files
    // are kept.
    EXPECT_NE(guard.failure.lines.back().find(platform::FromOsPath(runtime.path())),
              std::string::npos)
        << "names the lock file";
  }
};

TEST_F(StartupGuardsTest, ProductRunningEndsWithoutTakingTheToolsLock) {
  auto product = NamedLock::Create(kProductLockName);
  ASSERT_TRUE(product.lock);
  StartupGuard guard = RunStartupGuards();
  EXPECT_EQ(guard.outcome, StartupGuard::ProductRunning);
  // With the product's lock held, the guard stops before taking its own lock, so there is no
  // toolLock and no lock file appears.
  EXPECT_FALSE(guard.toolLock);
  ExpectInformation(guard, "434f5256414e54208de096b182aa8b4e93ae82b582c482a282dc82b78142");
  EXPECT_FALSE(std::filesystem::exists(runtime / "KORAVIK_TOOLS.lock"));

  // Releasing the product lock is enough for the next run to reach Started.
  product.lock.reset();
  StartupGuard later = RunStartupGuards();
  EXPECT_EQ(later.outcome, StartupGuard::Started) << "a start after the product ended works";
}

TEST_F(StartupGuardsTest, SecondCopyIsRefusedAndTheFirstKeepsItsLock) {
  StartupGuard first = RunStartupGuards();
  ASSERT_EQ(first.outcome, StartupGuard::Started);
  ASSERT_TRUE(first.toolLock);
  EXPECT_TRUE(dialogs.shown.empty());

  StartupGuard second = RunStartupGuards();
  EXPECT_EQ(second.outcome, StartupGuard::AlreadyRunning);
  ExpectInformation(second,
                    "83418376838a8350815b83568387839382cd8af982c98b4e93ae82b582c482a282dc82b78142");
  // The refused second guard must not disturb the lock that the first guard still holds.
  EXPECT_TRUE(NamedLock::Exists(kToolLockName)) << "the first copy still holds it";
}

TEST_F(StartupGuardsTest, TheToolsLockLastsAsLongAsTheGuard) {
  {
    StartupGuard guard = RunStartupGuards();
    EXPECT_TRUE(NamedLock::Exists(kToolLockName));
  }
  EXPECT_FALSE(NamedLock::Exists(kToolLockName));
}

TEST_F(StartupGuardsTest, UnusableLockFolderIsAnErrorNotASecondCopy) {
  // A folder in the tool lock's place: no lock can be made, and nobody holds one.
  std::filesystem::create_directory(runtime / "KORAVIK_TOOLS.lock");
  StartupGuard guard = RunStartupGuards();
  EXPECT_EQ(guard.outcome, StartupGuard::LockFailed);
  EXPECT_FALSE(guard.failure.information);
  EXPECT_NE(guard.failure.reason.find("KORAVIK_TOOLS.lock"), std::string::npos)
      << guard.failure.reason;
}
