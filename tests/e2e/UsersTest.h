// The programs run as root and as the user nobody, in a folder open to all as /tmp is, with
// cron's bare environment: a home of each user's and the demo installation in nobody's home.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>

#include <QStringList>
#include <map>
#include <string>

#include "e2e/ProgramTest.h"
#include "support/TestSystem.h"

namespace e2e {

class UsersTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string Home(bool asNobody) const { return asNobody ? nobodyHome : rootHome; }

  // Runs PROGRAM in FOLDER as nobody or root with cron's bare environment and the extra entries;
  // with a script, in a private mount namespace that the script prepares first (as root).
  Result Run(bool asNobody, const std::string& program, const QStringList& args,
             const std::map<std::string, std::string>& extra = {},
             const std::string& namespaceScript = "", const std::string& folder = "/");

  testsupport::TempDir dir;
  const std::string rootHome = dir / "root-home";
  const std::string nobodyHome = dir / "home";
  struct passwd* nobody = nullptr;
};

}  // namespace e2e
