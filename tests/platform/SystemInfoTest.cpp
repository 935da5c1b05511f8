#include "platform/SystemInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TestSystem.h"

using testsupport::ScopedEnv;

TEST(HostSystemInfo, CommonAppDataFromProgramDataElseVarLib) {
  platform::HostSystemInfo info;
  {
    ScopedEnv env("PROGRAMDATA", "/srv/ProgramData");
    EXPECT_EQ(info.CommonAppDataFolder(), "/srv/ProgramData");
  }
  {
    ScopedEnv env("PROGRAMDATA", "");
    EXPECT_EQ(info.CommonAppDataFolder(), "/var/lib");
  }
}

TEST(HostSystemInfo, DocumentsFolderFollowsHome) {
  testsupport::TempDir home;
  ScopedEnv h("HOME", home.path());
  ScopedEnv x("XDG_CONFIG_HOME", home / ".config");
  EXPECT_EQ(platform::HostSystemInfo().DocumentsFolder(), home / "Documents");
}

TEST(HostSystemInfo, NamesOfThisProcess) {
  platform::HostSystemInfo info;
  EXPECT_FALSE(info.LogonUserName().empty());
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(info.ComputerName().value_or(""), host);
  EXPECT_NE(info.ProgramFile().find("platform_tests"), std::string::npos) << info.ProgramFile();
}
