#include "app/StartupGuards.h"

#include <gtest/gtest.h>

#include <filesystem>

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

  void ExpectOneInformationBox(const std::string& hex) {
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, testsupport::ShownDialog::Message);
    EXPECT_EQ(dialogs.shown[0].caption, FromHex("8fee95f1"));  // 情報
    EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(dialogs.shown[0].text, FromHex(hex));
  }
};

TEST_F(StartupGuardsTest, ProductRunningEndsWithoutTakingTheToolsLock) {
  auto product = NamedLock::Create(kProductLockName);
  ASSERT_TRUE(product.lock);
  StartupGuard guard = RunStartupGuards();
  EXPECT_EQ(guard.outcome, StartupGuard::ProductRunning);
  EXPECT_FALSE(guard.toolLock);
  ExpectOneInformationBox("434f5256414e54208de096b182aa8b4e93ae82b582c482a282dc82b78142");
  EXPECT_FALSE(std::filesystem::exists(runtime / "KORAVIK_TOOLS.lock"));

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
  ExpectOneInformationBox(
      "83418376838a8350815b83568387839382cd8af982c98b4e93ae82b582c482a282dc82b78142");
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
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, FromHex("83478389815b"));  // エラー
}
