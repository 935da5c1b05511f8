// Failed attachments told apart as the operator can act on them, from the engine's own errors.
#include "data/ConnectProblem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "data/IBDatabase.h"
#include "support/DataFixture.h"
#include "support/FreezingProxy.h"
#include "support/TestSystem.h"

namespace data {
namespace {

struct Attempt {
  ConnectProblem problem = ConnectProblem::None;
  std::string message;
};

Attempt Attach(const std::string& name, bool local, const std::string& password = "tovala") {
  TIBDatabase db;
  db.DatabaseName = name;
  db.LocalOnly = local;
  db.ConnectTimeout = 1;
  db.Params = {"user_name=KASTOR", "password=" + password, "lc_ctype=SJIS_0208"};
  try {
    db.Open();
  } catch (const EIBError& e) {
    std::string codes;
    for (int32_t c : e.Codes) codes += " " + std::to_string(c);
    return {ConnectProblemOf(e), e.Message + " codes" + codes + " os " + std::to_string(e.OsError)};
  }
  return {};
}

TEST(ConnectProblems, EachFailedAttachmentIsToldApart) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "noise.fdb", std::string(9000, 'x'));
  std::filesystem::create_directory(dir / "folder.fdb");
  std::filesystem::create_symlink(dir / "loop.fdb", dir / "loop.fdb");
  // A listener nobody answers on (the kernel completes the handshake), and a port let go.
  int silentPort = 0, closedPort = 0;
  const int silent = testsupport::ListenOnLoopback(silentPort);
  close(testsupport::ListenOnLoopback(closedPort));
  struct Case {
    const char* name;
    std::string database;
    bool local;
    ConnectProblem problem;
  };
  const Case cases[] = {
      {"no file", dir / "none.fdb", true, ConnectProblem::Missing},
      {"no folder", dir / "none/x.fdb", true, ConnectProblem::Missing},
      {"a file that is no database", dir / "noise.fdb", true, ConnectProblem::NotADatabase},
      {"a folder", dir / "folder.fdb", true, ConnectProblem::NotADatabase},
      {"a loop of links", dir / "loop.fdb", true, ConnectProblem::Other},
      {"a port nobody listens on", "localhost/" + std::to_string(closedPort) + ":/x.fdb", false,
       ConnectProblem::Unreachable},
      {"an unknown host", "nosuchhost.invalid:/x.fdb", false, ConnectProblem::Unreachable},
      {"a silent server", "localhost/" + std::to_string(silentPort) + ":/x.fdb", false,
       ConnectProblem::Silent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Attempt a = Attach(c.database, c.local);
    EXPECT_EQ(a.problem, c.problem) << a.message;
  }
  close(silent);
}

// Through the server, the server's own refusals: a file it may not open, a file it does not
// have, and an account it does not take.
TEST(ConnectProblems, TheServersRefusalsAreToldApart) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
  testsupport::TempDir dir;
  const std::string database = dir / "closed.fdb";
  TIBDatabase::CreateDatabase(database, "KASTOR", "tovala", "SJIS_0208");
  testsupport::GiveFolderToServer(dir.path());
  const std::string open = dir / "open.fdb";
  std::filesystem::copy_file(database, open);
  testsupport::GiveFolderToServer(dir.path());
  // Owned by root and read by nobody else: the server's account may not open it.
  ASSERT_EQ(chown(database.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(database.c_str(), 0600), 0);
  Attempt a = Attach("localhost:" + database, false);
  EXPECT_EQ(a.problem, ConnectProblem::NoAccess) << a.message;
  a = Attach("localhost:" + dir / "none.fdb", false);
  EXPECT_EQ(a.problem, ConnectProblem::Missing) << a.message;
  EXPECT_EQ(Attach("localhost:" + open, false, "wrong").problem, ConnectProblem::LoginRefused);
}

}  // namespace
}  // namespace data
