/*
 * Tests RunConfiguration, which fills a core::TSystemDef and a connection mode from a test system
 * description and an optional INI file under the common application-data folder. Each test gets
 * fresh temporary program-data and documents folders from the fixture, writes an INI file where it
 * needs one, runs the configuration and checks the fields it filled. The cases cover the defaults
 * when there is no file, where error logs go, how CONNECT picks the mode and its section, values
 * kept exactly as written, Windows-style folders and the workstation name.
 */
#include "app/Configuration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Cp932.h"
#include "support/TestSystem.h"

using namespace app;
using platform::Sjis;
using testsupport::TempDir;
using testsupport::TestSystemInfo;
using testsupport::WriteFile;

// Each TempDir gives every test its own empty folders, and SetUp points the system description at
// them, so the files RunConfiguration reads and the folders it creates stay inside them.
class ConfigurationTest : public ::testing::Test {
 protected:
  TempDir programData;
  TempDir documents;
  TestSystemInfo system;
  core::TSystemDef def;
  uint8_t mode = core::kConnectLocal;

  void SetUp() override {
    system.commonAppData = programData.path();
    system.documents = documents.path();
  }
  // The file RunConfiguration is expected to read, so WriteIni and WriteFile write here for the
  // file to be found.
  std::string IniPath() const { return programData / "DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI"; }
  // All three sections are always written with CRLF line ends, so only CONNECT changes between
  // cases; for example CONNECT=1 should yield host srv1 and SYSDIR D:\CORVANT\DATA from the SERVER
  // section.
  void WriteIni(const std::string& connect) {
    WriteFile(IniPath(), "[APPLICATION]\r\nCONNECT=" + connect +
                             "\r\n[LOCAL]\r\nSYSDIR=/srv/corvant/data\r\n"
                             "[SERVER]\r\nHOSTNAME=srv1\r\nSYSDIR=D:\\CORVANT\\DATA\r\n"
                             "[SBC]\r\nHOSTNAME=sbc-host\r\nSYSDIR=E:\\SBC\\DATA\r\n");
  }
  // The expected SysDbDir when there is no usable file: without a file, and also when CONNECT is
  // rejected.
  std::string DefaultSysDbDir() const { return programData / "DADIDEVEVU/ZAIMU/DATA"; }
};

TEST_F(ConfigurationTest, WithoutAFileLocalModeAndTheDefaultFolders) {
  ConfigurationResult r = RunConfiguration(system, def, mode);
  EXPECT_FALSE(r.EndRequested);
  EXPECT_EQ(mode, core::kConnectLocal);
  EXPECT_EQ(r.CommonAppDataDir, programData.path()) << "a POSIX folder keeps its case";
  EXPECT_EQ(def.IniFileName, IniPath());
  EXPECT_EQ(def.SysDbDir, DefaultSysDbDir());
  // The "/0001" sub-folder is added only to the default folder; with a file, DataDir equals
  // SYSDIR.
  EXPECT_EQ(def.DataDir, DefaultSysDbDir() + "/0001");
  EXPECT_EQ(def.HostName, "");
  EXPECT_EQ(def.ExeDir, "/opt/corvant/tools/bin");
  EXPECT_EQ(def.BaseDir, "/opt/corvant/tools");
  EXPECT_EQ(def.DocumentDir, documents / "Dadidevevu/zaimu");
  EXPECT_TRUE(std::filesystem::is_directory(def.DocumentDir)) << "the documents folder is made";
  EXPECT_EQ(def.DbUser, "KASTOR");
  EXPECT_EQ(def.DbPassword, "tovala");
  EXPECT_EQ(def.OperatorGroup, 10000);
  EXPECT_EQ(def.OperatorCode, 100009999);
  EXPECT_EQ(def.WindowsUserName, "operator");
  EXPECT_EQ(def.PcName, "WS-01");
}

// The error logs go beside the program's folder when that folder is the tool's own; a program
// installed among others (/usr/bin), or one whose user may not write beside its folder, logs in
// the user's state folder, when there is one.
TEST_F(ConfigurationTest, AnInstalledProgramLogsInTheUsersStateFolder) {
  const TempDir tools;
  const TempDir home;
  // HOME is set to a temporary folder, and the folders under it are created, so the home-based
  // cases point at real folders.
  testsupport::ScopedEnv homeEnv("HOME", home.path());
  std::filesystem::create_directories(home / ".local/tools/bin");
  std::filesystem::create_directories(tools / "bin");
  // Each case gives a program file, a state folder and the expected log folder. For
  // tools/bin/balance-check the logs go to tools itself, the parent of bin. For /proc/1 with an
  // empty state folder there is nowhere else to log, so /proc/1 is expected.
  const struct {
    std::string programFile, stateFolder, logs;
  } cases[] = {
      {tools / "bin/balance-check", "/home/operator/.local/state/balance-check", tools.path()},
      // Not even root may create files in a process's /proc folder.
      {"/proc/1/bin/balance-check", "/home/operator/.local/state/balance-check",
       "/home/operator/.local/state/balance-check"},
      {"/proc/1/bin/balance-check", "", "/proc/1"},
      // Installed among the system's programs: never into /usr, though root may write there.
      {"/usr/bin/balance-check", "/root/.local/state/balance-check",
       "/root/.local/state/balance-check"},
      {"/usr/local/bin/balance-check", "/s/balance-check", "/s/balance-check"},
      {"/bin/balance-check", "/s/balance-check", "/s/balance-check"},
      {home / ".local/bin/balance-check", "/s/balance-check", "/s/balance-check"},
      {home / ".local/tools/bin/balance-check", "/s/balance-check", home / ".local/tools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.programFile + " " + c.stateFolder);
    system.programFile = c.programFile;
    system.stateFolder = c.stateFolder;
    // def is reused across cases, so each run must overwrite ErrorLogDir. mode is reset before
    // every run.
    mode = 0;
    RunConfiguration(system, def, mode);
    EXPECT_EQ(def.ErrorLogDir, c.logs);
  }
}

TEST_F(ConfigurationTest, ConnectValueChoosesTheModeAndItsSection) {
  // Whitespace around the digit is accepted, as " 1 " and "\t2" show.
  struct Case {
    std::string connect;
    uint8_t mode;
    std::string host, sysDir;
  } cases[] = {
      {"0", core::kConnectLocal, "", "/srv/corvant/data"},
      {" 1 ", core::kConnectServer, "srv1", "D:\\CORVANT\\DATA"},
      {"1", core::kConnectServer, "srv1", "D:\\CORVANT\\DATA"},
      {"\t2", core::kConnectSbc, "sbc-host", "E:\\SBC\\DATA"},
  };
  for (const Case& c : cases) {
    WriteIni(c.connect);
    core::TSystemDef d;
    uint8_t m = core::kConnectLocal;
    ConfigurationResult r = RunConfiguration(system, d, m);
    EXPECT_FALSE(r.EndRequested) << "'" << c.connect << "'";
    EXPECT_EQ(m, c.mode) << "'" << c.connect << "'";
    EXPECT_EQ(d.HostName, c.host);
    EXPECT_EQ(d.SysDbDir, c.sysDir) << "as written, Windows-style case kept";
    EXPECT_EQ(d.DataDir, c.sysDir) << "no default sub-folder with a configuration file";
  }
}

TEST_F(ConfigurationTest, AnyOtherConnectValueEndsTheStartUpWithTheDefaults) {
  // A leading zero, a decimal, an empty value, a digit outside 0 to 2 and a section name are all
  // rejected. In each case the start-up ends and the default mode and folders stay.
  for (std::string connect : {"01", "1.0", "", "3", "SERVER"}) {
    WriteIni(connect);
    core::TSystemDef d;
    uint8_t m = core::kConnectLocal;
    ConfigurationResult r = RunConfiguration(system, d, m);
    EXPECT_TRUE(r.EndRequested) << "'" << connect << "'";
    // The failure reason must name the CONNECT key.
    EXPECT_NE(r.EndFailure.reason.find("CONNECT"), std::string::npos);
    EXPECT_EQ(m, core::kConnectLocal);
    EXPECT_EQ(d.SysDbDir, DefaultSysDbDir());
    EXPECT_EQ(d.DataDir, DefaultSysDbDir() + "/0001");
    EXPECT_EQ(d.HostName, "");
  }
  // A file without an APPLICATION section ends the start-up the same way.
  WriteFile(IniPath(), "[LOCAL]\r\nSYSDIR=/x\r\n");
  EXPECT_TRUE(RunConfiguration(system, def, mode).EndRequested) << "a missing CONNECT key";
}

TEST_F(ConfigurationTest, ValuesAreTakenAsTheyStand) {
  // Section and key names match regardless of case. The value keeps its leading and trailing
  // spaces and its bytes unchanged.
  WriteFile(IniPath(),
            "[application]\r\nconnect=0\r\n[Local]\r\nSysDir= " + Sjis("/srv/財務 ") + "\r\n");
  RunConfiguration(system, def, mode);
  EXPECT_EQ(def.SysDbDir, " " + Sjis("/srv/財務 "));
}

TEST_F(ConfigurationTest, EmptySysDirGivesEmptyFolders) {
  // A SERVER section without SYSDIR gives empty folders, not the defaults.
  WriteFile(IniPath(), "[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=srv1\r\n");
  RunConfiguration(system, def, mode);
  EXPECT_EQ(mode, core::kConnectServer);
  EXPECT_EQ(def.SysDbDir, "");
  EXPECT_EQ(def.DataDir, "");
}

TEST_F(ConfigurationTest, WindowsStyleCommonFolderIsUpperCasedAsAWhole) {
  // A drive-letter folder is upper-cased as a whole, and every path built on it uses backslashes.
  system.commonAppData = "C:\\ProgramData";
  ConfigurationResult r = RunConfiguration(system, def, mode);
  EXPECT_EQ(r.CommonAppDataDir, "C:\\PROGRAMDATA");
  EXPECT_EQ(def.IniFileName, "C:\\PROGRAMDATA\\DADIDEVEVU\\ZAIMU\\ZEDEDAZIDAVU.INI");
  EXPECT_EQ(def.SysDbDir, "C:\\PROGRAMDATA\\DADIDEVEVU\\ZAIMU\\DATA");
  EXPECT_EQ(def.DataDir, "C:\\PROGRAMDATA\\DADIDEVEVU\\ZAIMU\\DATA\\0001");
}

TEST_F(ConfigurationTest, NoDocumentsFolderMeansTheProgramFolder) {
  TempDir exe;
  // With no documents folder, the documents sub-folder is placed beside the program file, and
  // BaseDir is the parent of bin.
  system.documents = "";
  system.programFile = exe / "bin/balance-check";
  RunConfiguration(system, def, mode);
  EXPECT_EQ(def.DocumentDir, exe / "bin/Dadidevevu/zaimu");
  EXPECT_EQ(def.BaseDir, exe.path());
}

TEST_F(ConfigurationTest, WorkstationName) {
  // In SBC mode (CONNECT=2) the workstation name is the user name, or ANONYMOUS when that is
  // empty. In server mode, a missing computer name gives PCNAME-ERROR.
  WriteIni("2");
  system.userName = "";
  RunConfiguration(system, def, mode);
  EXPECT_EQ(def.PcName, "ANONYMOUS") << "SBC with an empty user name";

  system.userName = "yamada";
  RunConfiguration(system, def, mode);
  EXPECT_EQ(def.PcName, "yamada") << "SBC uses the user name";

  WriteIni("1");
  system.computerName.reset();
  RunConfiguration(system, def, mode);
  EXPECT_EQ(def.PcName, "PCNAME-ERROR");
}
