// Failed attachments told apart as the operator can act on them, from the engine's own errors.
#include "data/ConnectProblem.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "data/IBDatabase.h"
#include "support/DataFixture.h"
#include "support/TestSystem.h"

namespace data {
namespace {

// A listening socket nobody accepts on: the kernel completes the handshake, nothing answers.
class Listener {
 public:
  Listener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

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
  Listener silent;
  Listener gone;
  const int closedPort = gone.Port();
  gone.Close();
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
      {"a silent server", "localhost/" + std::to_string(silent.Port()) + ":/x.fdb", false,
       ConnectProblem::Silent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Attempt a = Attach(c.database, c.local);
    EXPECT_EQ(a.problem, c.problem) << a.message;
  }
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
