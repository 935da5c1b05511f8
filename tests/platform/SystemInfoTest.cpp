/*
 * Checks HostSystemInfo against the environment: the shared data folder from PROGRAMDATA, the
 * documents folder from HOME and the user-dirs file under XDG_CONFIG_HOME, and the user, host and
 * program names of the running process.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Cp932.h"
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
    // An empty PROGRAMDATA counts as absent and falls back to /var/lib.
    EXPECT_EQ(info.CommonAppDataFolder(), "/var/lib");
  }
}

TEST(HostSystemInfo, DocumentsFolderFollowsHome) {
  testsupport::TempDir home;
  ScopedEnv h("HOME", home.path());
  ScopedEnv x("XDG_CONFIG_HOME", home / ".config");
  // With no user-dirs.dirs file, the documents folder is HOME/Documents.
  EXPECT_EQ(platform::HostSystemInfo().DocumentsFolder(), home / "Documents");
}

TEST(HostSystemInfo, DocumentsFolderOfTheUsersDirectories) {
  testsupport::TempDir home;
  ScopedEnv h("HOME", home.path());
  ScopedEnv x("XDG_CONFIG_HOME", home / ".config");
  std::filesystem::create_directories(home / ".config");
  struct Case {
    const char* line;
    std::string expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/書類\"", home / "書類"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"relative\"", home / "Documents"},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/x\"", home / "Documents"},
  };
  // Each case rewrites the file. $HOME is expanded and an absolute path is used as it is. A
  // relative or commented-out entry falls back to HOME/Documents, and the result comes back in
  // CP932 form.
  for (const Case& c : cases) {
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   << c.line << "\n";
    EXPECT_EQ(platform::HostSystemInfo().DocumentsFolder(), platform::Sjis(c.expected)) << c.line;
  }
}

TEST(HostSystemInfo, NamesOfThisProcess) {
  platform::HostSystemInfo info;
  EXPECT_FALSE(info.LogonUserName().empty());
  char host[256] = {};
  // Passing one byte less keeps the zeroed last byte as a terminator even if the name is cut
  // short.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(info.ComputerName().value_or(""), host);
  EXPECT_NE(info.ProgramFile().find("platform_tests"), std::string::npos) << info.ProgramFile();
}
