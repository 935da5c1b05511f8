#include "platform/NamedLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/UserFolders.h"
#include "support/TestSystem.h"

using platform::NamedLock;

class NamedLockTest : public ::testing::Test {
 protected:
  testsupport::TempDir runtime;
  testsupport::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path()};
};

TEST_F(NamedLockTest, LivesInTheRuntimeFolder) {
  EXPECT_EQ(NamedLock::PathFor("KORAVIK000"), runtime / "KORAVIK000.lock");
  unsetenv("XDG_RUNTIME_DIR");
  const std::string session = "/run/user/" + std::to_string(geteuid());
  struct stat st;
  const bool hasSession =
      lstat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  EXPECT_EQ(NamedLock::PathFor("KORAVIK000"),
            (hasSession ? session : std::string("/tmp")) + "/KORAVIK000.lock");
}

TEST_F(NamedLockTest, ExistsOnlyWhileSomebodyHoldsIt) {
  EXPECT_FALSE(NamedLock::Exists("X")) << "no file";
  {
    NamedLock::Created created = NamedLock::Create("X");
    ASSERT_TRUE(created.lock) << created.error;
    EXPECT_TRUE(NamedLock::Exists("X"));
    EXPECT_TRUE(NamedLock::Exists("X")) << "probing does not take the lock away";
  }
  EXPECT_TRUE(std::filesystem::exists(runtime / "X.lock"));
  EXPECT_FALSE(NamedLock::Exists("X")) << "a file left behind by an ended holder";
}

TEST_F(NamedLockTest, SecondCreateFailsWhileTheFirstHolds) {
  NamedLock::Created first = NamedLock::Create("KORAVIK_TOOLS");
  ASSERT_TRUE(first.lock);
  NamedLock::Created second = NamedLock::Create("KORAVIK_TOOLS");
  EXPECT_FALSE(second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  first.lock.reset();
  EXPECT_TRUE(NamedLock::Create("KORAVIK_TOOLS").lock) << "free again once released";
}

TEST_F(NamedLockTest, AForeignFlockCountsAsTheMutex) {
  // What `flock /run/KORAVIK000.lock sleep 60` does.
  int fd = open((runtime / "KORAVIK000.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(NamedLock::Exists("KORAVIK000"));
  close(fd);
  EXPECT_FALSE(NamedLock::Exists("KORAVIK000"));
}

// The product runs as another user and its lock file is not readable by the tool.
TEST_F(NamedLockTest, AnUnreadableLockIsToldFromTheKernelsLockList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to probe as another user";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // The prober's own runtime folder, in which another user's (root's) product keeps its lock.
  ASSERT_EQ(chown(runtime.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string path = runtime / "KORAVIK000.lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // The probe runs in a child that has become another user.
  auto probeAsNobody = [&](bool create = false) {
    pid_t child = fork();
    if (child == 0) {
      if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
      if (open(path.c_str(), O_RDONLY) >= 0) _exit(4);
      if (create) _exit(NamedLock::Create("KORAVIK000").heldElsewhere ? 1 : 0);
      _exit(NamedLock::Exists("KORAVIK000") ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(probeAsNobody(), 1) << "held: the product is running";
  EXPECT_EQ(probeAsNobody(true), 1) << "another user's copy of the tool holds it";
  ASSERT_EQ(flock(fd, LOCK_UN), 0);
  EXPECT_EQ(probeAsNobody(), 0) << "a stale file does not stop the tool";
  EXPECT_EQ(probeAsNobody(true), 0) << "not held: a plain failure to create";
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  EXPECT_EQ(probeAsNobody(), 1) << "a shared lock is held all the same";
  close(fd);
}

// Cron and services have no XDG_RUNTIME_DIR; the user's session keeps its locks in
// /run/user/UID all the same, and a job must see them there.
TEST_F(NamedLockTest, WithoutSessionVariablesTheUsersRunFolderIsAskedFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to try as another user";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string session = "/run/user/" + std::to_string(nobody->pw_uid);
  ASSERT_FALSE(std::filesystem::exists(session)) << "left over: " << session;
  std::filesystem::create_directories(session);
  struct Removed {
    std::string folder;
    ~Removed() { std::filesystem::remove_all(folder); }
  } removed{session};
  const std::string lockPath = session + "/KORAVIK000.lock";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // In a child that has become the user, without the session's variables: 1 when the lock is
  // found held, 0 when not, 2 when another place than EXPECTED is asked.
  auto probeAsNobody = [&](const std::string& expected) {
    pid_t child = fork();
    if (child == 0) {
      if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
      unsetenv("XDG_RUNTIME_DIR");
      if (NamedLock::PathFor("KORAVIK000") != expected) _exit(2);
      _exit(NamedLock::Exists("KORAVIK000") ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const struct {
    uid_t owner;
    mode_t mode;
    std::string expected;
    int status;
  } cases[] = {
      {nobody->pw_uid, 0700, lockPath, 1},
      // Not the user's own: a folder another user made in its place is passed over.
      {0, 0755, "/tmp/KORAVIK000.lock", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_EQ(chown(session.c_str(), c.owner, c.owner ? nobody->pw_gid : 0), 0);
    ASSERT_EQ(chmod(session.c_str(), c.mode), 0);
    EXPECT_EQ(probeAsNobody(c.expected), c.status);
  }
  close(fd);
}

TEST(FlockHeldOn, ReadsTheKernelsLockList) {
  const std::string list =
      "1: POSIX  ADVISORY  WRITE 10 fe:00:100 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 11 fe:00:200 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 12 fe:00:300 0 EOF\n"
      "3: FLOCK  ADVISORY  READ 13 08:11:400 0 EOF\n"
      "garbage\n";
  struct Case {
    dev_t device;
    ino_t inode;
    bool held;
  } cases[] = {
      {makedev(0xfe, 0), 200, true},    {makedev(0xfe, 0), 100, false},  // fcntl locks do not count
      {makedev(0xfe, 0), 300, false},                                    // only waiting for it
      {makedev(0x08, 0x11), 400, true}, {makedev(0x08, 0x12), 400, false},
      {makedev(0xfe, 1), 200, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FlockHeldOn(list, c.device, c.inode), c.held) << c.inode;
  }
}

TEST_F(NamedLockTest, CreateInAReadOnlyFolderSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to try as another user";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(chown(runtime.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  std::filesystem::permissions(runtime.path(), std::filesystem::perms(0500));
  pid_t child = fork();
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    NamedLock::Created created = NamedLock::Create("X");
    _exit(created.error.find("Permission denied") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the creation's error, not the fallback's \"No such file or directory\"";
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
}

TEST_F(NamedLockTest, AFifoInTheLocksPlaceNeitherHangsNorCounts) {
  ASSERT_EQ(mkfifo((runtime / "KORAVIK000.lock").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo((runtime / "KORAVIK_TOOLS.lock").c_str(), 0666), 0);
  EXPECT_FALSE(NamedLock::Exists("KORAVIK000")) << "returns at once: no writer is waited for";
  NamedLock::Created created = NamedLock::Create("KORAVIK_TOOLS");
  EXPECT_FALSE(created.lock);
  EXPECT_FALSE(created.heldElsewhere);
  EXPECT_NE(created.error.find("is not a regular file"), std::string::npos) << created.error;
}

// A runtime folder is trusted by its owner and mode, never because the user can write there:
// one that is relative, missing, open to others or another user's is passed over, and said.
TEST_F(NamedLockTest, AnUntrustedRuntimeFolderIsNotUsed) {
  const std::string open = runtime / "open";
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  const std::string link = runtime / "link";
  std::filesystem::create_symlink(open, link);
  const struct {
    std::string folder, why;
  } cases[] = {
      {"relative", "relative: not an absolute path"},
      {runtime / "missing", "missing: No such file or directory"},
      {open, "open: other users may write in it"},
      {link, "link: other users may write in it"},
      {"/", geteuid() == 0 ? "/: other users may enter it (it must be 0700)"
                           : "/: belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    testsupport::ScopedEnv set("XDG_RUNTIME_DIR", c.folder);
    EXPECT_EQ(NamedLock::PathFor("X").rfind(c.folder + "/", 0), std::string::npos);
    const std::vector<platform::RefusedFolder> refused = platform::RefusedUserFolders();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].variable, "XDG_RUNTIME_DIR");
    EXPECT_EQ(refused[0].Line().rfind("XDG_RUNTIME_DIR is not used: ", 0), 0u);
    EXPECT_NE(refused[0].why.find(c.why), std::string::npos) << refused[0].why;
  }
}

// A symbolic link in a lock's place (planted by another user in a shared /tmp) is never
// followed: the tool neither creates nor locks its target, and says why it cannot start.
TEST_F(NamedLockTest, ALinkInTheLocksPlaceIsNeverFollowed) {
  const std::string target = runtime / "victim";
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "a link to a file" : "a dangling link");
    std::filesystem::remove(target);
    if (targetExists) testsupport::WriteFile(target, "keep");
    std::filesystem::remove(runtime / "KORAVIK_TOOLS.lock");
    std::filesystem::create_symlink(target, runtime / "KORAVIK_TOOLS.lock");
    NamedLock::Created created = NamedLock::Create("KORAVIK_TOOLS");
    EXPECT_FALSE(created.lock);
    EXPECT_FALSE(created.heldElsewhere);
    EXPECT_NE(created.error.find("KORAVIK_TOOLS.lock: is a symbolic link"), std::string::npos)
        << created.error;
    EXPECT_EQ(std::filesystem::exists(target), targetExists) << "the target is not created";
    if (targetExists) {
      EXPECT_EQ(testsupport::ReadFile(target), "keep");
    }
  }
  // The product's lock as a link to a locked file is nobody's lock.
  const int held = open(target.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::filesystem::create_symlink(target, runtime / "KORAVIK000.lock");
  EXPECT_FALSE(NamedLock::Exists("KORAVIK000"));
  close(held);
}
