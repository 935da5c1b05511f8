// An operator's own account, not root: the Firebird server beside the tool keeps the embedded
// engine's shared lock folder to itself, and the demo, the check and the engine's protection of
// a database another process has open all work as for root.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "e2e/UsersTest.h"
#include "support/TestSystem.h"

namespace {

class AnotherUserTest : public e2e::UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The server's folder: its own user's, closed to everyone else (root excepted).
    std::filesystem::create_directories(serverLock);
    std::filesystem::permissions(
        serverLock, std::filesystem::perms::owner_all | std::filesystem::perms::group_all);
  }

  // Runs PROGRAM in FOLDER as the user nobody (or as root), beside the server's lock folder.
  e2e::Result Run(bool asNobody, const std::string& program, const QStringList& args,
                  const std::string& folder) {
    return UsersTest::Run(asNobody, program, args, {{"FIREBIRD_LOCK", serverLock}}, "", folder);
  }

  const std::string& home = nobodyHome;
  const std::string serverLock = dir / "server-lock";
};

TEST_F(AnotherUserTest, TheDemoAndTheCheckWorkForAUserTheSharedLockFolderShutsOut) {
  // A relative folder name: the installation must hold wherever the tool is started from.
  const e2e::Result demo = Run(true, DEMO_INSTALLATION_BIN, {"demo"}, home);
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_EQ(demo.out, home + "/demo/ProgramData\n");
  const e2e::Result mine = Run(true, BALANCE_CHECK_BIN, {"--batch", "--json"}, "/");
  ASSERT_EQ(mine.exitCode, 4) << mine.err;
  const nlohmann::json doc = nlohmann::json::parse(mine.out);
  EXPECT_EQ(doc["summary"]["findings"], 4) << mine.out;
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.cache/balance-check/firebird"));
  // Root's run, in the shared folder, writes the same.
  const e2e::Result roots = Run(false, BALANCE_CHECK_BIN, {"--batch", "--json"}, "/");
  EXPECT_EQ(roots.exitCode, 4) << roots.err;
  nlohmann::json rootsDoc = nlohmann::json::parse(roots.out), mineDoc = doc;
  for (nlohmann::json* d : {&rootsDoc, &mineDoc}) d->erase("started"), d->erase("ended");
  EXPECT_EQ(rootsDoc, mineDoc);
}

// The user's engine keeps its locks apart from the server's: what keeps a database from being
// opened by two engines at once is the engine's own exclusive lock on the file.
TEST_F(AnotherUserTest, ADatabaseAnotherEngineHasOpenIsNotOpenedBesideIt) {
  ASSERT_EQ(Run(true, DEMO_INSTALLATION_BIN, {"demo"}, home).exitCode, 0);
  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FIREBIRD_LOCK", QString::fromStdString(serverLock));
  holder.setProcessEnvironment(env);
  holder.setProcessChannelMode(QProcess::MergedChannels);
  const std::string systemDb = home + "/demo/ProgramData/DADIDEVEVU/ZAIMU/DATA/VOSKENDEF.FDB";
  holder.start("isql-fb", {"-q", "-user", "SYSDBA", QString::fromStdString(systemDb)});
  ASSERT_TRUE(holder.waitForStarted());
  holder.write("select 'held' from rdb$database;\n");
  std::string seen;
  while (seen.find("held") == std::string::npos && holder.waitForReadyRead(20000)) {
    seen += holder.readAll().toStdString();
  }
  ASSERT_NE(seen.find("held"), std::string::npos) << seen;

  const e2e::Result r = Run(true, BALANCE_CHECK_BIN, {"--batch"}, "/");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("Database already opened with engine instance"), std::string::npos) << r.err;
  holder.closeWriteChannel();
  EXPECT_TRUE(holder.waitForFinished(20000));
  EXPECT_EQ(Run(true, BALANCE_CHECK_BIN, {"--batch"}, "/").exitCode, 4) << "once it is closed";
}

}  // namespace
