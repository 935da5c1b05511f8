/*
 * Checks the INI reader: section and key names match without regard to case, values come back with
 * their spaces and bytes exactly as written, and both CRLF and LF end a line. A missing key or
 * section yields the given default, and Open reads only up to a size cap and reads a missing file
 * as empty.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "support/TestSystem.h"

using platform::IniFile;
using platform::Sjis;

TEST(IniFile, NamesMatchWithoutRegardToCaseAndValuesStandAsWritten) {
  IniFile ini = IniFile::Parse(
      "; product settings\r\n"
      "[Application]\r\n"
      "Connect= 1 \r\n"
      "[server]\r\n"
      "HostName=SRV1\r\n"
      "SysDir=D:\\CORVANT\\DATA\r\n"
      "Empty=\r\n");
  EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), " 1 ");
  EXPECT_EQ(ini.ReadString("SERVER", "hostname"), "SRV1");
  EXPECT_EQ(ini.ReadString("Server", "SYSDIR"), "D:\\CORVANT\\DATA");
  // The key exists with an empty value, so the empty value wins over the default.
  EXPECT_EQ(ini.ReadString("SERVER", "EMPTY", "x"), "");
  EXPECT_EQ(ini.ReadString("SERVER", "MISSING"), "");
  EXPECT_EQ(ini.ReadString("LOCAL", "SYSDIR", "def"), "def");
  EXPECT_EQ(ini.ReadString("APPLICATION", "HOSTNAME"), "") << "keys belong to their section";
}

TEST(IniFile, Cp932ValuesAndLfLines) {
  std::string text = "[LOCAL]\nSYSDIR=" + Sjis("/srv/財務/表") + "\n";
  EXPECT_EQ(IniFile::Parse(text).ReadString("local", "sysdir"), Sjis("/srv/財務/表"));
}

TEST(IniFile, AHugeFileIsReadOnlyUpToTheCap) {
  testsupport::TempDir tmp;
  // 3 MiB of comments, then a key no configuration file of the product would hold so late.
  testsupport::WriteFile(tmp / "big.ini",
                         "[A]\r\nK=V\r\n" + std::string(3 << 20, ';') + "\r\n[B]\r\nLATE=1\r\n");
  IniFile ini = IniFile::Open(tmp / "big.ini").file;
  EXPECT_EQ(ini.ReadString("a", "k"), "V");
  EXPECT_EQ(ini.ReadString("b", "late"), "") << "past the cap";
}

TEST(IniFile, OpenReadsAFileAndAMissingOneIsEmpty) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "a.ini", "[A]\r\nK=V\r\n");
  EXPECT_EQ(IniFile::Open(tmp / "a.ini").file.ReadString("a", "k"), "V");
  EXPECT_EQ(IniFile::Open(tmp / "none.ini").file.ReadString("a", "k"), "");
}
