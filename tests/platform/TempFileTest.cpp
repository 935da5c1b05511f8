/*
 * Checks that UniqueTempFileName gives a distinct "~"-prefixed name in the given folder, or in
 * TMPDIR when the folder is empty, reserves it with an empty file, and throws std::runtime_error
 * when the folder does not exist.
 */
#include "platform/TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/TestSystem.h"

TEST(TempFile, UniqueNamesWithTheTildePrefix) {
  testsupport::TempDir tmp;
  std::string a = platform::UniqueTempFileName(tmp.path());
  std::string b = platform::UniqueTempFileName(tmp.path());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(tmp.path() + "/~", 0), 0u) << a;
  EXPECT_TRUE(std::filesystem::is_regular_file(a)) << "the name is reserved by an empty file";
  EXPECT_EQ(std::filesystem::file_size(a), 0u);
}

TEST(TempFile, EmptyFolderMeansTheTemporaryFolder) {
  testsupport::TempDir tmp;
  testsupport::ScopedEnv env("TMPDIR", tmp.path());
  EXPECT_EQ(platform::UniqueTempFileName("").rfind(tmp.path() + "/~", 0), 0u);
}

TEST(TempFile, MissingFolderThrows) {
  EXPECT_THROW(platform::UniqueTempFileName("/nonexistent-folder-xyz"), std::runtime_error);
}
