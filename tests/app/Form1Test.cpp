/*
 * Runs TForm1's start-up step, FormCreate, against temporary program-data and documents folders.
 * The tests then check the memo lines, status text, edit texts, Button2 state, lists, connect mode
 * and the global data module that the step leaves behind. SetUp resets the global system
 * definitions and primes ConnectMode, so only the start-up can produce the value that is checked.
 * TearDown drops the global data module so no database stays open into the next test. A
 * RecordingView attached through SetView captures each change notification in order, which lets a
 * test compare what the view was told with what the getters report.
 */
#include "app/Form1.h"
#include "engine/EngineContext.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "fixture/FixtureDb.h"
#include "platform/Cp932.h"
#include "support/Hex.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace app;
using testsupport::FromHex;

namespace {

// What a view was told, in order.
struct RecordingView : TForm1View {
  // Each notification becomes one tagged string, such as "edit2:x" for EditTextChanged(2, "x"), so
  // both order and content can be checked in one vector.
  std::vector<std::string> events;
  void Memo1Cleared() override { events.push_back("clear"); }
  void Memo1LineAdded(const std::string& line) override { events.push_back("line:" + line); }
  void StatusTextChanged(const std::string& text) override { events.push_back("status:" + text); }
  void EditTextChanged(int i, const std::string& t) override {
    events.push_back("edit" + std::to_string(i) + ":" + t);
  }
  void Button2EnabledChanged(bool e) override { events.push_back(e ? "b2:on" : "b2:off"); }
};

}  // namespace

class Form1Test : public ::testing::Test {
 protected:
  testsupport::TempDir programData, documents;
  testsupport::TestSystemInfo system;
  testsupport::TestAppControl control;
  testsupport::ScopedScriptedDialogs dialogs;
  // The form holds references to control and system, and members are built in declaration order,
  // so those two must be declared above it.
  TForm1 form{control, system, engine::ProcessContext()};

  void TearDown() override { data::DM.reset(); }
  void SetUp() override {
    core::SystemDef = core::TSystemDef();
    core::ConnectMode = 7;  // the creation step must set it
    system.commonAppData = programData.path();
    system.documents = documents.path();
  }
  void CreateSystemDatabase() {
    // The system database goes into this fixed subfolder of programData, and the first test
    // expects SysDbDir to come out as exactly this path.
    fixture::CreateSystemDatabase(programData / "DADIDEVEVU/ZAIMU/DATA");
  }
};

// With a system database present, start-up succeeds: seven memo lines (two of them blank), the
// start status, Button2 off, empty edits and lists, no end requested, ConnectMode set to local,
// the database still connected and no dialog.
TEST_F(Form1Test, AfterCreationExactlyTheSevenDescriptionLinesAndButton2Disabled) {
  CreateSystemDatabase();
  form.FormCreate();
  const std::vector<std::string> expected = {
      FromHex("434f5256414e54838b837e836987568de096b18366815b835e83528393836f815b836728566572312e"
              "302e372982c583528393836f815b836782b582bd8366815b835e82cc8a4a8e6e8e638d8282aa934b9"
              "0b382c582c882a28fea8d87838a83588367955c8ea682b582dc82b78142"),
      "",
      FromHex("817991ce8fdb8366815b835e817a"),
      FromHex("8140874020914f81588afa8141914f8afa82cc82a282b882ea82a982c58afa928682a982e78e6e82dc"
              "82c182c482a282e98366815b835e8142"),
      FromHex("814087412083528393836f815b83678e9e82c98f5796f182b382ea82e989c896da82c98a4a8e6e8e63"
              "8d8282aa82a082e98366815b835e8142"),
      "",
      FromHex("814081a689df944e93788e638d82936f985e82c595e290b38dcf82dd82cc8366815b835e82e0955c8e"
              "a691ce8fdb82c982c882e882dc82b78142"),
  };
  EXPECT_EQ(form.Memo1(), expected);
  EXPECT_EQ(form.StatusText(),
            FromHex("5b8e638d82836083468362834e5d82f0834e838a8362834e82b582c482ad82be82b382a281428"
                    "3478389815b838a8358836782f0955c8ea682b582dc82b78142"));
  EXPECT_FALSE(form.Button2Enabled());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(form.EditText(i), "");
  ASSERT_TRUE(form.ReportList && form.AccountList);
  EXPECT_TRUE(form.ReportList->empty());
  EXPECT_TRUE(form.AccountList->empty());
  EXPECT_FALSE(control.Terminated());
  EXPECT_EQ(core::ConnectMode, core::kConnectLocal);
  EXPECT_EQ(form.CommonAppDataDir, programData.path());
  EXPECT_EQ(core::SystemDef.SysDbDir, programData / "DADIDEVEVU/ZAIMU/DATA");
  ASSERT_TRUE(data::DM);
  EXPECT_TRUE(data::DM->IBDatabaseDEF.Connected()) << "the system database stays open";
  EXPECT_EQ(core::SystemDef.ColHeaderColor, 14408667) << "the system definitions were loaded";
  EXPECT_TRUE(dialogs.shown.empty());
}

// No system database is created here, so start-up asks to end with a reason that names the system
// database. It still writes all seven lines and the start status, and it raises no dialog.
TEST_F(Form1Test, WithoutASystemDatabaseTheStartUpEndsAfterEveryStep) {
  form.FormCreate();
  EXPECT_TRUE(control.Terminated());
  EXPECT_NE(control.TerminateReason().find("system database"), std::string::npos)
      << control.TerminateReason();
  EXPECT_TRUE(dialogs.shown.empty()) << "a database error is not shown";
  EXPECT_EQ(form.Memo1().size(), 7u);
  EXPECT_EQ(form.StatusText(), StartStatusText());
}

TEST_F(Form1Test, ViewIsToldEveryChange) {
  CreateSystemDatabase();
  RecordingView view;
  form.SetView(&view);
  form.FormCreate();
  // One clear, the seven description lines and one status change make nine events, so creation
  // reports no edit or button change.
  ASSERT_EQ(view.events.size(), 9u);
  EXPECT_EQ(view.events.front(), "clear");
  EXPECT_EQ(view.events[1], "line:" + DescriptionLines()[0]);
  EXPECT_EQ(view.events.back(), "status:" + StartStatusText());
  form.SetEditText(2, "x");
  form.SetButton2Enabled(true);
  // Setter calls made after creation append to the same log, at indexes 9 and 10.
  EXPECT_EQ(view.events[9], "edit2:x");
  EXPECT_EQ(view.events[10], "b2:on");
}

TEST_F(Form1Test, InvalidConfigurationRequestsTheEndButTheStepCompletes) {
  CreateSystemDatabase();
  // A CONNECT value of 1.0 makes start-up request the end with a reason that quotes the value, yet
  // the memo and status are still filled.
  testsupport::WriteFile(programData / "DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI",
                         "[APPLICATION]\r\nCONNECT=1.0\r\n");
  form.FormCreate();
  EXPECT_TRUE(control.Terminated());
  EXPECT_NE(control.TerminateReason().find("1.0"), std::string::npos);
  EXPECT_EQ(form.Memo1().size(), 7u);
  EXPECT_EQ(form.StatusText(), StartStatusText());
}

TEST_F(Form1Test, CloseRequestsTheEndAndStopsARun) {
  form.FormCreate();
  // Button3 both flags a running job to stop and asks the application to end.
  form.Button3Click();
  EXPECT_TRUE(form.StopRequested);
  EXPECT_TRUE(control.Terminated());
}

TEST_F(Form1Test, ClosingTheWindowDuringARunWaitsForTheRun) {
  form.FormCreate();
  EXPECT_TRUE(form.FormCloseQuery()) << "idle: the window may close";
  // Running is set by hand to stand for a job in progress, so FormCloseQuery must refuse the close
  // while still requesting the stop and the end.
  form.Running = true;
  EXPECT_FALSE(form.FormCloseQuery());
  EXPECT_TRUE(form.StopRequested);
  EXPECT_TRUE(control.Terminated());
  EXPECT_TRUE(form.ReportList) << "lists stay while the run may still use them";
}

TEST_F(Form1Test, FormCloseReleasesTheLists) {
  form.FormCreate();
  form.FormClose();
  EXPECT_FALSE(form.ReportList);
  EXPECT_FALSE(form.AccountList);
  // A second FormClose, made after the lists are already released, is run as well.
  form.FormClose();
}
