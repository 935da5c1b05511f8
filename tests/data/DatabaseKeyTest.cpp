// Which catalogue entries open one database: the same file under every spelling and link on
// this machine, distinct files apart, and on another machine what the server is given.
#include "data/DatabaseKey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/SystemDef.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "support/TestSystem.h"

using data::DatabaseKey;
using platform::Sjis;

namespace {

// Every key here is built for this file name.
constexpr const char* kFile = "VOSKEN.fdb";

// Sets up two dataset folders, each holding a placeholder file named kFile, plus a directory
// symlink "link" that points at a.
class DatabaseKeyTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string a = dir / "DATA/0001";
  std::string b = dir / "DATA/0002";

  void SetUp() override {
    for (const std::string& folder : {a, b}) {
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/" + kFile) << "db";
    }
    std::filesystem::create_directory_symlink(a, dir / "link");
  }
  // Gives the key for a folder opened by the local engine.
  std::string Local(const std::string& folder) {
    return DatabaseKey(core::kConnectLocal, "", folder, kFile);
  }
};

}  // namespace

TEST_F(DatabaseKeyTest, EverySpellingOfOneLocalFileIsOneKey) {
  const std::string key = Local(a);
  EXPECT_EQ(key.rfind("file:", 0), 0u) << key;
  // The working directory is changed only to compute the relative key, and it is restored at once
  // so later checks run in the usual directory.
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string relative = Local("DATA/0001");
  std::filesystem::current_path(cwd);
  // Trailing slashes, dot segments, a parent step, doubled separators and a symlink must all name
  // the same file.
  for (const std::string& spelling :
       {a + "/", a + "/.", a + "//", dir / "DATA/./0001", dir / "DATA/../DATA/0001", dir / "link",
        dir / "link/", dir.path() + "//DATA/0001"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(Local(spelling), key);
  }
  EXPECT_EQ(relative, key);
  // A hard link has another name but is the same file, so it gets the same key.
  std::filesystem::create_hard_link(a + "/" + kFile, dir / "hard.fdb");
  EXPECT_EQ(DatabaseKey(core::kConnectLocal, "", dir.path(), "hard.fdb"), key);
  EXPECT_NE(Local(b), key);
  // Host 127.0.0.1 opens the file locally in every mode.
  EXPECT_EQ(DatabaseKey(core::kConnectServer, "127.0.0.1", dir / "link", kFile), key);
}

TEST_F(DatabaseKeyTest, AFileNotThereYetIsKeyedByItsNormalPath) {
  const std::string missing = dir / "DATA/0003";
  // For a file that does not exist yet, the key is "path:" plus the normalised path, so "x/.." and
  // doubled separators collapse.
  EXPECT_EQ(Local(missing), "path:" + missing + "/" + kFile);
  EXPECT_EQ(Local(missing + "/./"), Local(missing));
  EXPECT_EQ(Local(dir / "DATA//x/../0003"), Local(missing));
  EXPECT_NE(Local(dir / "DATA/0004"), Local(missing));
}

TEST_F(DatabaseKeyTest, AJapaneseFolderIsFoundThroughItsFileSystemName) {
  // The folder name goes through FromOsPath and back through OsPath, so the key must find the file
  // through the file system's spelling of the name.
  const std::string jp = platform::FromOsPath(dir / "財務データ");
  std::filesystem::create_directories(platform::OsPath(jp));
  std::ofstream(platform::OsPath(jp) + "/" + kFile) << "db";
  const std::string key = Local(jp);
  EXPECT_EQ(key.rfind("file:", 0), 0u) << key;
  EXPECT_EQ(Local(jp + "/"), key);
}

TEST_F(DatabaseKeyTest, AServerOfThisMachineSeesTheSameFiles) {
  char own[256] = {};
  // Passing one byte less than the buffer keeps the name terminated even if it is truncated.
  ASSERT_EQ(gethostname(own, sizeof own - 1), 0);
  const std::vector<std::string> hosts = {"localhost", "LOCALHOST", "localhost/3050", "127.0.1.1",
                                          own};
  for (const std::string& host : hosts) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(data::IsThisMachine(host));
    EXPECT_EQ(DatabaseKey(core::kConnectServer, host, dir / "link", kFile), Local(a));
    EXPECT_EQ(DatabaseKey(core::kConnectSbc, host, a + "/", kFile), Local(a));
  }
}

TEST_F(DatabaseKeyTest, AServerElsewhereIsKeyedByHostAndTheGivenPath) {
  EXPECT_FALSE(data::IsThisMachine("fileserver"));
  // The host is lowercased, and the path loses "./" and its trailing slash; a different host or a
  // port suffix gives another key.
  const std::string key =
      DatabaseKey(core::kConnectServer, "FileServer", "/srv/corvant/0001", kFile);
  EXPECT_EQ(key, "server:fileserver:/srv/corvant/0001/VOSKEN.fdb");
  EXPECT_EQ(DatabaseKey(core::kConnectServer, "fileserver", "/srv/corvant/./0001/", kFile), key);
  EXPECT_NE(DatabaseKey(core::kConnectServer, "other", "/srv/corvant/0001", kFile), key);
  EXPECT_NE(DatabaseKey(core::kConnectServer, "fileserver/3051", "/srv/corvant/0001", kFile), key);
  // A Windows server's folder keeps its spelling: nothing here can resolve it.
  EXPECT_EQ(DatabaseKey(core::kConnectServer, "nt", "C:\\DATA\\0001", kFile),
            "server:nt:C:\\DATA\\0001\\VOSKEN.fdb");
}
