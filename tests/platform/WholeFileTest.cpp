// Files written whole or not at all: the earlier file stays byte for byte when the disk is full
// or the writer gives up, a link in the output's place is replaced and never written through,
// and nothing of the writer's own is left behind.
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/TestSystem.h"

using platform::AppendWhole;
using platform::WholeFileOutput;
using platform::WriteFileWhole;

namespace {

// Returns only the permission bits, and 0 when stat fails, so a missing file never matches an
// expected mode.
mode_t Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(WholeFile, ReplacesTheFileAndKeepsItsPermissions) {
  testsupport::TempDir dir;
  EXPECT_EQ(WriteFileWhole(dir / "new.txt", "new"), "");
  EXPECT_EQ(testsupport::ReadFile(dir / "new.txt"), "new");
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Mode(dir / "new.txt"), 0666 & ~mask) << "a new file's permissions";
  testsupport::WriteFile(dir / "old.txt", "a longer earlier text");
  chmod((dir / "old.txt").c_str(), 0640);
  EXPECT_EQ(WriteFileWhole(dir / "old.txt", "short"), "");
  EXPECT_EQ(testsupport::ReadFile(dir / "old.txt"), "short");
  // A replaced file keeps the earlier file's mode 0640 instead of the umask default.
  EXPECT_EQ(Mode(dir / "old.txt"), 0640u);
  // Only the two outputs remain, so no temporary was left behind.
  EXPECT_EQ(testsupport::FileNames(dir.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST(WholeFile, AnOutputNotCommittedLeavesTheEarlierFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "list.vlm", "earlier");
  {
    WholeFileOutput output(dir / "list.vlm");
    ASSERT_EQ(output.Error(), "");
    // The output writes into a separate temporary. The destination changes only on Commit, and
    // leaving the scope without it discards the temporary.
    EXPECT_NE(output.WritePath(), dir / "list.vlm");
    testsupport::WriteFile(output.WritePath(), "half of a new li");
    EXPECT_EQ(testsupport::ReadFile(dir / "list.vlm"), "earlier") << "not in place before Commit";
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "list.vlm"), "earlier");
  EXPECT_EQ(testsupport::FileNames(dir.path()), std::vector<std::string>{"list.vlm"});
}

TEST(WholeFile, ALinkInTheOutputsPlaceIsReplacedNeverWrittenThrough) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "precious", "kept");
  for (const char* target : {"precious", "missing"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(dir / "out.pdf");
    // The link points first at an existing file, then at a missing one. Either way the link itself
    // is replaced.
    std::filesystem::create_symlink(dir / target, dir / "out.pdf");
    EXPECT_EQ(WriteFileWhole(dir / "out.pdf", "pdf"), "");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "out.pdf"));
    EXPECT_EQ(testsupport::ReadFile(dir / "out.pdf"), "pdf");
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "precious"), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "a dangling link's target is not made";
}

TEST(WholeFile, DevicesAreWrittenInPlaceOnlyWhenAsked) {
  // By default a non-regular destination is refused with this text. WrittenInPlace opens a device
  // directly, and its write error comes back as strerror text, as ENOSPC does from /dev/full.
  EXPECT_EQ(WriteFileWhole("/dev/null", "x"), "is not a regular file");
  EXPECT_EQ(WriteFileWhole("/dev/null", "x", WholeFileOutput::Devices::WrittenInPlace), "");
  EXPECT_EQ(WriteFileWhole("/dev/full", "x", WholeFileOutput::Devices::WrittenInPlace),
            "No space left on device");
  EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never replaced";
  testsupport::TempDir dir;
  // Opening errors come back as their strerror text: a folder, or a path through missing folders.
  EXPECT_EQ(WriteFileWhole(dir.path(), "x"), "Is a directory");
  EXPECT_EQ(WriteFileWhole(dir / "no/such/folder/x", "x"), "No such file or directory");
}

TEST(WholeFile, AFullDiskLeavesTheEarlierFileByteForByte) {
  testsupport::SmallDisk disk;
  // SmallDisk mounts a small file system, which needs root. Without it the test is skipped.
  if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  const std::string earlier(10000, 'e');
  testsupport::WriteFile(disk / "check.vlm", earlier);
  // Fill uses up the remaining space with its filler files, so the temporary holding the new text
  // cannot be written.
  disk.Fill();
  const std::string error = WriteFileWhole(disk / "check.vlm", "a shorter list");
  EXPECT_EQ(error, "No space left on device");
  EXPECT_EQ(testsupport::ReadFile(disk / "check.vlm"), earlier);
  // Besides the fixture's two filler files, only the earlier file remains.
  EXPECT_EQ(testsupport::FileNames(disk.path()),
            (std::vector<std::string>{"check.vlm", "filler", "filler-rest"}));
}

TEST(WholeFile, AnAppendThatDoesNotFitIsCutOffAgain) {
  testsupport::SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  // The log's last page has room for ten bytes; the record is longer.
  const std::string log(4096 - 10, 'l');
  testsupport::WriteFile(disk / "FB_ERROR.LOG", log);
  disk.Fill();
  // The failing append is cut back to the earlier length of 4086 bytes, so no part of the record
  // stays.
  EXPECT_EQ(AppendWhole(disk / "FB_ERROR.LOG", std::string(100, 'r')), "No space left on device");
  EXPECT_EQ(testsupport::ReadFile(disk / "FB_ERROR.LOG"), log);
  // A log that a failing append created is removed rather than left empty.
  EXPECT_EQ(AppendWhole(disk / "new.log", std::string(100, 'r')), "No space left on device");
  EXPECT_FALSE(std::filesystem::exists(disk / "new.log")) << "no empty log is left";
  disk.Unfill();
  EXPECT_EQ(AppendWhole(disk / "FB_ERROR.LOG", "rr"), "");
  EXPECT_EQ(testsupport::ReadFile(disk / "FB_ERROR.LOG"), log + "rr");
}

TEST(WholeFile, AnAppendNeverGoesThroughALink) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "precious", "kept");
  std::filesystem::create_symlink(dir / "precious", dir / "x.log");
  // The append refuses a symbolic link at the path itself instead of following it.
  EXPECT_EQ(AppendWhole(dir / "x.log", "r"), "is a symbolic link");
  EXPECT_EQ(testsupport::ReadFile(dir / "precious"), "kept");
}

// A run killed while it wrote leaves its hidden temporary file; the next output of that name
// removes it, but never one a live writer holds locked, another user's, or a name not of its
// making.
TEST(WholeFile, TemporariesOfKilledRunsAreRemovedLiveOnesKept) {
  testsupport::TempDir dir;
  // The sweep matches ".<name>~" followed by exactly six characters, so ~Ab3xY9 and ~000000
  // qualify and go. ~short and ~Ab3xY9z have the wrong length, and ".other.pdf~" belongs to
  // another name.
  for (const char* name : {".list.pdf~Ab3xY9", ".list.pdf~000000", ".list.pdf~held00",
                           ".list.pdf~short", ".other.pdf~Ab3xY9", ".list.pdf~Ab3xY9z"}) {
    testsupport::WriteFile(dir / name, "left");
  }
  const int held = open((dir / ".list.pdf~held00").c_str(), O_RDONLY | O_CLOEXEC);
  // An exclusive flock on an open descriptor marks a live writer, and the sweep leaves alone a
  // file it cannot lock.
  ASSERT_EQ(flock(held, LOCK_EX), 0) << "a live writer's";
  const bool root = geteuid() == 0;
  if (root) {
    testsupport::WriteFile(dir / ".list.pdf~nobody", "another user's");
    // Only root can hand a file to another uid. The sweep keeps files it does not own.
    ASSERT_EQ(chown((dir / ".list.pdf~nobody").c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(WriteFileWhole(dir / "list.pdf", "new"), "");
  std::vector<std::string> expected = {".list.pdf~Ab3xY9z", ".list.pdf~held00", ".list.pdf~short",
                                       ".other.pdf~Ab3xY9", "list.pdf"};
  // FileNames is in sorted order, so this name goes between "~held00" and "~short".
  if (root) expected.insert(expected.begin() + 2, ".list.pdf~nobody");
  EXPECT_EQ(testsupport::FileNames(dir.path()), expected);
  // Closing the descriptor drops the lock, so the next sweep may remove ~held00.
  close(held);
  // Writing holds the lock itself: a sweep meanwhile leaves the file being written alone.
  WholeFileOutput output(dir / "list.pdf");
  ASSERT_EQ(output.Error(), "");
  EXPECT_EQ(WriteFileWhole(dir / "list.pdf", "again"), "");
  EXPECT_TRUE(std::filesystem::exists(output.WritePath())) << "swept while being written";
  EXPECT_FALSE(std::filesystem::exists(dir / ".list.pdf~held00")) << "no longer held";
}
