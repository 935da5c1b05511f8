// The embedded engine of a user whom the shared lock folder shuts out (a Firebird server made
// it its own) still starts, in a lock folder of the user's own; the engine's exclusive lock on
// each database file keeps every other process out whatever lock folder it uses.
#include "data/EmbeddedLockFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "data/IBDatabase.h"
#include "data/IBError.h"
#include "support/TestSystem.h"

namespace data {
namespace {

struct passwd* Nobody() {
  return getpwnam("nobody");
}

// In a death test's fresh process: become the user nobody, or end with 100.
void BecomeNobody() {
  if (setgid(Nobody()->pw_gid) != 0 || setuid(Nobody()->pw_uid) != 0) std::exit(100);
}

// Runs BODY in a child that has become the user nobody; its exit status.
int AsNobody(const std::function<int()>& body) {
  struct passwd* nobody = Nobody();
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EmbeddedLockFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to try as another user";
    ASSERT_NE(Nobody(), nullptr);
    // Open to all as /tmp is: sticky, so that no one may move another's entries.
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  }
  testsupport::TempDir dir;
};

TEST_F(EmbeddedLockFolderTest, AFolderIsUsableWhenItIsTrustedAndTheUserMayWorkInIt) {
  const std::string folder = dir / "firebird";
  const uid_t nobody = Nobody()->pw_uid;
  const struct {
    const char* what;
    mode_t mode;      // of the folder; 0: none
    uid_t owner;      // of the folder
    mode_t initMode;  // of its fb_init (root's); 0: none
    bool link;        // a symbolic link planted in it
    bool usableByRoot, usableByNobody;
  } cases[] = {
      {"the server's, 0770", 0770, 0, 0, false, true, false},
      // Anyone may plant links where anyone may write: trusted by nobody.
      {"open to all", 0777, 0, 0, false, false, false},
      {"open to all and sticky", 01777, 0, 0, false, false, false},
      {"open to all, with an engine file open to all", 0777, 0, 0666, false, false, false},
      // Another user's folder is that user's alone to use.
      {"nobody's own", 0700, nobody, 0, false, false, true},
      {"nobody's own, with a planted link", 0700, nobody, 0, true, false, false},
      {"root's, with a planted link", 0755, 0, 0, true, false, false},
      {"missing: only root's engine makes it", 0, 0, 0, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    if (c.mode) {
      ASSERT_EQ(mkdir(folder.c_str(), c.mode), 0);
      ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
      ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner ? Nobody()->pw_gid : 0), 0);
    }
    if (c.initMode) {
      testsupport::WriteFile(folder + "/fb_init", "");
      ASSERT_EQ(chmod((folder + "/fb_init").c_str(), c.initMode), 0);
    }
    if (c.link) std::filesystem::create_symlink(dir / "victim", folder + "/fb_init");
    EXPECT_EQ(LockFolderUsable(folder), c.usableByRoot);
    EXPECT_EQ(AsNobody([&] { return LockFolderUsable(folder) ? 1 : 0; }), c.usableByNobody);
  }
  testsupport::WriteFile(dir / "file", "");
  std::string why;
  EXPECT_FALSE(LockFolderUsable(dir / "file", &why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
  // A folder of trust below one that others may write in without the sticky bit: others may
  // move it away and put their own in its place.
  const std::string open = dir / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((open + "/firebird").c_str(), 0700), 0);
  EXPECT_FALSE(LockFolderUsable(open + "/firebird", &why));
  EXPECT_NE(why.find(open + ": other users may write in it"), std::string::npos) << why;
}

// In a fresh process: the engine fixes its lock folder at its first use.
TEST_F(EmbeddedLockFolderTest, AShutOutUserGetsAFolderOfItsOwnAndCanWorkThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string shared = dir / "server-lock";
  ASSERT_EQ(mkdir(shared.c_str(), 0770), 0);
  const std::string home = dir / "home";
  std::filesystem::create_directories(home);
  struct passwd* nobody = Nobody();
  ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EXIT(
      {
        BecomeNobody();
        setenv("FIREBIRD_LOCK", shared.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
        const std::string refused = PrepareEmbeddedLockFolder().error;
        const std::string own = home + "/.cache/balance-check/firebird";
        struct stat st;
        if (!refused.empty() || std::getenv("FIREBIRD_LOCK") != own ||
            lstat(own.c_str(), &st) != 0 || (st.st_mode & 07777) != 0700 ||
            st.st_uid != nobody->pw_uid) {
          std::cerr << "no folder of its own: " << refused << "\n";
          std::exit(1);
        }
        try {
          TIBDatabase::CreateDatabase(home + "/own.fdb", "KASTOR", "tovala", "SJIS_0208");
        } catch (const EIBError& e) {
          std::cerr << "the engine did not start: " << e.what() << "\n";
          std::exit(2);
        }
        std::exit(access((own + "/fb_init").c_str(), F_OK) == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EmbeddedLockFolderTest, AUsableFolderIsLeftAsItIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string shared = dir / "own-lock";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chown(shared.c_str(), Nobody()->pw_uid, Nobody()->pw_gid), 0);
  EXPECT_EXIT(
      {
        BecomeNobody();
        setenv("FIREBIRD_LOCK", shared.c_str(), 1);
        const bool left =
            PrepareEmbeddedLockFolder().error.empty() && std::getenv("FIREBIRD_LOCK") == shared;
        std::exit(left ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// An engine set up to share databases through its lock folder gets no folder of its own: it
// would open files that other processes work on without telling them.
TEST_F(EmbeddedLockFolderTest, AnEngineThatSharesThroughItsLockFolderGetsNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string shared = dir / "server-lock";
  ASSERT_EQ(mkdir(shared.c_str(), 0770), 0);
  const std::string root = dir / "engine-root";
  std::filesystem::create_directories(root);
  testsupport::WriteFile(root + "/firebird.conf", "ServerMode = Classic\n");
  const std::string home = dir / "home";
  std::filesystem::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), Nobody()->pw_uid, Nobody()->pw_gid), 0);
  EXPECT_EXIT(
      {
        BecomeNobody();
        setenv("FIREBIRD", root.c_str(), 1);
        setenv("FIREBIRD_LOCK", shared.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        std::cerr << PrepareEmbeddedLockFolder().error << "\n";
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "server-lock: Permission denied.*ServerMode = classic");
}

}  // namespace
}  // namespace data
