#include "platform/NamedLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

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
  EXPECT_EQ(NamedLock::PathFor("KORAVIK000"), "/tmp/KORAVIK000.lock");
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

TEST_F(NamedLockTest, CreateInAMissingFolderSaysWhy) {
  testsupport::ScopedEnv missing("XDG_RUNTIME_DIR", runtime / "missing");
  NamedLock::Created created = NamedLock::Create("X");
  EXPECT_FALSE(created.lock);
  EXPECT_FALSE(created.heldElsewhere);
  EXPECT_NE(created.error.find("missing/X.lock"), std::string::npos) << created.error;
}
