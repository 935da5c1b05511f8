/*
 * Checks the path helpers against Windows-style paths (drive letters, UNC shares, a server prefix
 * before a drive) and POSIX paths, including CP932 names built with Sjis whose trail byte can
 * equal the backslash 0x5C and must not be taken as a separator. Joining, splitting and
 * upper-casing follow the style a path is judged to have. ForceFolder creates only local POSIX
 * folders.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Cp932.h"
#include "support/TestSystem.h"

using namespace platform;

// Only the shape decides. A drive letter, a server prefix before a drive, or a leading double
// backslash means Windows style. "1:x" with a digit, the empty string, and a POSIX path holding a
// 0x5C trail byte do not.
TEST(Paths, WindowsStyleRule) {
  struct Case {
    std::string path;
    bool windows;
  } cases[] = {
      {"C:\\ProgramData", true},
      {"d:", true},
      {"\\\\server\\share", true},
      {"SRV1:D:\\SYS", true},
      {"/var/lib", false},
      {"relative/dir", false},
      {"", false},
      {"1:x", false},
      {Sjis("/data/表"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWindowsStylePath(c.path), c.windows) << c.path;
}

TEST(Paths, JoinInsertsExactlyOneSeparatorOfTheFolderStyle) {
  EXPECT_EQ(JoinPath("C:\\PROGRAMDATA", "DADIDEVEVU"), "C:\\PROGRAMDATA\\DADIDEVEVU");
  EXPECT_EQ(JoinPath("/var/lib", "DADIDEVEVU"), "/var/lib/DADIDEVEVU");
  EXPECT_EQ(JoinPath("D:\\SYS", "VOSKENDEF.FDB"), "D:\\SYS\\VOSKENDEF.FDB");
  // An empty folder counts as POSIX, so a slash is still put before the name.
  EXPECT_EQ(JoinPath("", "FB_ERROR.TXT"), "/FB_ERROR.TXT");
  // A folder whose only 0x5C byte is a trail byte stays POSIX-style.
  EXPECT_EQ(JoinPath(Sjis("/data/表"), "0001"), Sjis("/data/表") + "/0001");
}

TEST(Paths, UpperCasingOnlyForWindowsStyle) {
  EXPECT_EQ(UpperPath("C:\\ProgramData\\Dadidevevu\\zaimu\\zededazidavu.ini"),
            "C:\\PROGRAMDATA\\DADIDEVEVU\\ZAIMU\\ZEDEDAZIDAVU.INI");
  EXPECT_EQ(UpperPath("/home/op/ProgramData"), "/home/op/ProgramData");
}

TEST(Paths, ExtractFolder) {
  EXPECT_EQ(ExtractFolder("/opt/corvant/bin/balance-check"), "/opt/corvant/bin");
  EXPECT_EQ(ExtractFolder("/opt/corvant/bin"), "/opt/corvant");
  // A name behind the only, leading separator leaves an empty folder, as does a bare name with no
  // separator at all.
  EXPECT_EQ(ExtractFolder("/prog"), "");
  EXPECT_EQ(ExtractFolder("C:\\CORVANT\\TOOLS\\x.exe"), "C:\\CORVANT\\TOOLS");
  // The last real backslash is found even though the trail byte of 表 is also 0x5C, so the folder
  // keeps 表 whole.
  EXPECT_EQ(ExtractFolder(Sjis("C:\\表\\x")), Sjis("C:\\表"));
  EXPECT_EQ(ExtractFolder("name"), "");
}

TEST(Paths, FileNameAndExtension) {
  struct Case {
    std::string path, name, stripped;
  } cases[] = {
      {"/home/u/rep.vlm", "rep.vlm", "/home/u/rep"},
      {"C:\\DATA\\pic.jpg", "pic.jpg", "C:\\DATA\\pic"},
      {Sjis("C:\\表\\x.vlf"), "x.vlf", Sjis("C:\\表\\x")},  // 表 ends in 0x5C
      {"/a.b/name", "name", "/a.b/name"},
      {"plain", "plain", "plain"},
      {"/x/archive.tar.gz", "archive.tar.gz", "/x/archive.tar"},
  };
  // "/a.b/name" shows that an extension is sought only after the last separator. "archive.tar.gz"
  // loses only its last dot part.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
  }
}

TEST(Paths, ForceFolderCreatesAllParents) {
  testsupport::TempDir tmp;
  std::string deep = tmp / (Sjis("書類") + "/Dadidevevu/zaimu");
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_TRUE(ForceFolder(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  struct stat st;
  // stat uses the UTF-8 spelling of the same path, so ForceFolder must convert the CP932 name
  // before it creates folders.
  EXPECT_EQ(stat((tmp.path() + "/書類/Dadidevevu/zaimu").c_str(), &st), 0)
      << "a CP932 path names its UTF-8 file";
  EXPECT_TRUE(ForceFolder(deep)) << "an existing folder";
  EXPECT_TRUE(ForceFolder(tmp.path() + "/trailing/")) << "a trailing separator";
}

TEST(Paths, ForceFolderRefusesWhatCannotBeCreated) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "file", "x");
  EXPECT_FALSE(ForceFolder(tmp / "file/sub")) << "a parent that is a file";
  EXPECT_FALSE(ForceFolder("Q:")) << "a bare drive that does not exist";
  // A Windows-style path is refused outright, even though a POSIX folder of that name could be
  // made.
  EXPECT_FALSE(ForceFolder("Q:\\DATA")) << "a Windows-style path is not local";
  EXPECT_FALSE(ForceFolder(""));
  EXPECT_TRUE(ForceFolder("/")) << "the root exists";
}
