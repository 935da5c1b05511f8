/*
 * Drives whole check runs through TForm1 against fixture installations of Firebird databases. Each
 * test registers sample datasets, spoils some, calls Button1Click and compares the text area,
 * report lines, status, boxes, logs and LastRun with what is expected. RecordingView keeps what
 * the form shows, ScriptedDialogs keeps the boxes, and TestAppControl counts ProcessMessages calls
 * and runs a hook on each, which tests use to close the form or delete a file in mid-run. Several
 * tests repeat a run with more workers, with reading at once, or through a server on
 * localhost:3050, and require the same record as one worker gives; server cases are skipped when
 * no server answers.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Form1.h"
#include "catalogue/DataSentaku.h"
#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "engine/EngineContext.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "platform/OrderedWorkers.h"
#include "platform/Paths.h"
#include "support/DataFixture.h"
#include "support/ProcessEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace app;
using fixture::RegisteredDataset;
using platform::EncodeDate;
using platform::Sjis;

namespace {

// Keeps, in order, every status text, every text of edit 1 (other edits are ignored) and every
// progress pair as (done, total).
struct RecordingView : TForm1View {
  std::vector<std::string> statuses, edit1;
  std::vector<std::pair<int, int>> progress;
  void StatusTextChanged(const std::string& t) override { statuses.push_back(t); }
  void EditTextChanged(int i, const std::string& t) override {
    if (i == 1) edit1.push_back(t);
  }
  void ProgressChanged(int done, int total) override { progress.push_back({done, total}); }
};

}  // namespace

class CheckRunTest : public ::testing::Test {
 protected:
  testsupport::TempDir programData, documents;
  testsupport::TestSystemInfo system;
  testsupport::TestAppControl control;
  testsupport::ScopedScriptedDialogs dialogs;
  fixture::Installation inst{programData.path()};
  TForm1 form{control, system, engine::ProcessContext()};
  RecordingView view;

  // Each test starts from a default SystemDef and a configuration written with connect value "0",
  // the value the local-file tests use, plus a fresh system database.
  void SetUp() override {
    core::SystemDef = core::TSystemDef();
    system.commonAppData = programData.path();
    system.documents = documents.path();
    inst.WriteIni("0");
    inst.CreateSystemDatabase();
  }
  // Both globals are dropped, so nothing opened by one test is left over for the next.
  void TearDown() override {
    catalogue::FDATASENTAKU.reset();
    data::DM.reset();
  }
  void Start() {
    // The view is set before FormCreate, so the connection status written there is recorded; the
    // tests read it as statuses.at(1).
    form.SetView(&view);
    form.FormCreate();
    ASSERT_FALSE(control.Terminated()) << control.TerminateReason();
    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
  }
  // A balance of "0" gives a dataset with no findings. The other sample amounts give one finding
  // on account 131 (普通預金).
  RegisteredDataset Dataset(int rec, const char* name, const char* ownBalance) {
    return fixture::SampleDataset(rec, Sjis(name), ownBalance);
  }
};

TEST_F(CheckRunTest, LocalFilesAreCheckedOnOneWorkerPerCore) {
  inst.WriteIni("0");
  form.FormCreate();
  ASSERT_FALSE(control.Terminated()) << control.TerminateReason();
  // In local mode the worker count equals the core count.
  EXPECT_EQ(form.CheckWorkerCount(), platform::CoreCount());
}

TEST_F(CheckRunTest, InstallationWithoutDatasets) {
  Start();
  form.Button1Click();
  EXPECT_TRUE(form.Memo1().empty());
  EXPECT_TRUE(form.ReportList->empty());
  EXPECT_FALSE(form.Button2Enabled());
  EXPECT_EQ(form.StatusText(),
            Sjis("残高エラーは有りませんでした。　[閉じる]をクリックしてください。"));
  // In local mode the connection status ends in "（SA）".
  EXPECT_EQ(view.statuses.at(1), Sjis("接続しました。（SA）"));
  EXPECT_FALSE(data::DM->IBDatabaseDEF.Connected()) << "closed at the end";
}

TEST_F(CheckRunTest, TwoDatasetsWithFindingsGiveTheTextLayout) {
  RegisteredDataset twelve = Dataset(12, "山田商店 令和5年度", "1550000");
  // These two balance rows for code 1150 give dataset 12 a second listed account, 151, beside 131.
  twelve.balances.push_back({"1150", " ", "000", fixture::Amount("0"), fixture::Amount("23000")});
  twelve.balances.push_back({"1150", "001", "000"});
  RegisteredDataset three = Dataset(3, "佐藤工務店 令和5年", "980000");
  // Dataset 3 gets a calendar-year period, which the text area shows as 2023/01/01～2023/12/31.
  three.info.kishu = EncodeDate(2023, 1, 1);
  three.info.kimatu = EncodeDate(2023, 12, 31);
  three.info.kaisi = EncodeDate(2023, 1, 1);
  three.info.kaisino = 1;
  RegisteredDataset clean = Dataset(4, "鈴木商事", "0");
  RegisteredDataset old = Dataset(5, "高橋デザイン", "440000");
  // A version-5 dataset is opened and its information read, but it is not listed with findings
  // even though its balance is not zero.
  old.info.versions = {{5, 9, 9}};
  for (const auto& d : {twelve, three, clean, old}) inst.AddDataset(d);
  Start();
  // One worker: more would also let messages be handled while they wait, as often as a busy
  // machine makes them wait.
  form.CheckWorkers = 1;
  form.Button1Click();

  // Dataset 3 is shown before 12 although 12 was added first. The text area writes the period
  // without spaces around "～", while the report lines at 749 put a space on each side.
  const TStringList expectedMemo = {
      Sjis("[ No][会計期間              ] 商号              "),
      "",
      Sjis("[  3][2023/01/01～2023/12/31] 佐藤工務店 令和5年"),
      Sjis("     [131] 普通預金"),
      "",
      Sjis("[ 12][2023/04/01～2024/03/31] 山田商店 令和5年度"),
      Sjis("     [131] 普通預金"),
      Sjis("     [151] 売掛金"),
      "",
  };
  EXPECT_EQ(form.Memo1(), expectedMemo);
  const TStringList expectedReport = {
      Sjis("1;3;2023/01/01 ～ 2023/12/31;佐藤工務店 令和5年"),
      Sjis("2;131;普通預金"),
      Sjis("1;12;2023/04/01 ～ 2024/03/31;山田商店 令和5年度"),
      Sjis("2;131;普通預金"),
      Sjis("2;151;売掛金"),
  };
  EXPECT_EQ(*form.ReportList, expectedReport);
  EXPECT_TRUE(form.Button2Enabled());
  EXPECT_EQ(form.StatusText(), Sjis("エラーチェックが終了しました。"));
  EXPECT_EQ(form.LastRun.Findings, 2);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(form.EditText(i), "");
  // All four datasets qualify, including the clean and the version-5 one, so ProcessMessages runs
  // four times.
  EXPECT_EQ(control.processMessagesCalls, 4) << "once per qualifying dataset";
  EXPECT_EQ(view.edit1.at(0), "~/DADIDEVEVU/ZAIMU/DATA/0003");
  data::DM.reset();
  EXPECT_EQ(testsupport::CountRows(inst.FolderOf(old) + "/VOSKEN.fdb", "ACCREG"), 13)
      << "the version-5 dataset was opened and its information read";
  data::DM = std::make_unique<data::TDM>();
  // SystemDef.DataDir is left at the last dataset visited, 12.
  EXPECT_EQ(core::SystemDef.DataDir, inst.SystemFolder() + "/0012") << "the last dataset visited";
  // Progress starts at (0, 4) for four datasets and is reset to (0, 0) at the end.
  EXPECT_EQ(view.progress.front(), std::make_pair(0, 4));
  EXPECT_EQ(view.progress.back(), std::make_pair(0, 0));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(data::DM->IBDatabaseDAT.Connected());

  // A later run without findings keeps Button2 enabled and empties the report lines.
  data::DM->fnAccDefConnected("", true);
  data::DM->IBDatabaseDEF.Close();
  // With DATALIST emptied, the next run finds no dataset at all.
  fixture::FixtureDb::Open(inst.SystemFolder() + "/VOSKENDEF.FDB")->Exec("DELETE FROM DATALIST");
  form.Button1Click();
  // A run without findings leaves Button2 as the earlier run left it, while the report lines and
  // the text area are emptied.
  EXPECT_TRUE(form.Button2Enabled());
  EXPECT_TRUE(form.ReportList->empty());
  EXPECT_TRUE(form.Memo1().empty());
}

TEST_F(CheckRunTest, DatasetsThatCannotBeCheckedAreNamedAndTheRunGoesOn) {
  // FB_ERROR.TXT and FB_ERROR.LOG of the failed check go beside the program's folder.
  system.programFile = programData / "tools/bin/balance-check";
  std::filesystem::create_directories(programData / "tools/bin");
  // Every dataset here fails in its own way. Dataset 1 has no ACCDEF1 rows, 2 has no database
  // file, 3's file is not a database, 4 is held by another process, 5 is deleted in mid-run, 7 has
  // a blank name, 8 has DATATYPE 7, 9 has no KAMOKU_SZ, and 10 is version 5. Only 6 is sound.
  RegisteredDataset noAccdef1 = Dataset(1, "基本設定なし", "100");
  RegisteredDataset missing = Dataset(2, "削除済み", "100");
  missing.createDatabase = false;
  RegisteredDataset notADatabase = Dataset(3, "壊れたファイル", "100");
  notADatabase.createDatabase = false;
  RegisteredDataset locked = Dataset(4, "使用中", "100");
  RegisteredDataset vanishing = Dataset(5, "途中で消える", "100");
  RegisteredDataset good = Dataset(6, "正常", "100");
  RegisteredDataset blankName = Dataset(7, "　", "100");
  blankName.info.enttext = " \t";
  RegisteredDataset refusedType = Dataset(8, "データ区分不明", "100");
  RegisteredDataset failedCheck = Dataset(9, "残高表なし", "100");
  RegisteredDataset oldVersion = Dataset(10, "旧バージョン", "100");
  oldVersion.info.versions = {{5, 0, 0}};
  for (const auto& d : {noAccdef1, missing, notADatabase, locked, vanishing, good, blankName,
                        refusedType, failedCheck, oldVersion}) {
    inst.AddDataset(d);
  }
  fixture::FixtureDb::Open(inst.FolderOf(noAccdef1) + "/VOSKEN.fdb")->Exec("DELETE FROM ACCDEF1");
  testsupport::WriteFile(inst.FolderOf(notADatabase) + "/VOSKEN.fdb", "not a database");
  fixture::FixtureDb::Open(inst.FolderOf(refusedType) + "/VOSKEN.fdb")
      ->Exec("UPDATE ACCDEF1 SET DATATYPE=7");
  fixture::FixtureDb::Open(inst.FolderOf(failedCheck) + "/VOSKEN.fdb")
      ->Exec("DROP TABLE KAMOKU_SZ");

  // Another program keeps dataset 4 open with its own engine, so this process cannot open it.
  const std::string script = programData / "hold.sql";
  testsupport::WriteFile(script, "CONNECT '" + inst.FolderOf(locked) +
                                     "/VOSKEN.fdb' USER 'KASTOR' PASSWORD 'tovala';\n"
                                     "SHELL sleep 30;\n");
  pid_t holder = 0;
  const char* argv[] = {"isql-fb", "-q", "-i", script.c_str(), nullptr};
  ASSERT_EQ(posix_spawnp(&holder, "isql-fb", nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
  const std::string lockedFile = inst.FolderOf(locked) + "/VOSKEN.fdb";
  auto holds = [&] {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(holder) + "/fd", ec)) {
      if (std::filesystem::read_symlink(fd.path(), ec) == lockedFile) return true;
    }
    return false;
  };
  // Waits up to 200 × 50 ms for the child's open files under /proc to include dataset 4's file, so
  // the run starts only once that file is held.
  for (int i = 0; i < 200 && !holds(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(holds()) << "isql-fb did not open the dataset";

  // Dataset 5 disappears while the run is busy with the ones before it.
  control.onProcessMessages = [&](int call) {
    // The hook's second call comes while the run is busy with the first datasets; deleting the
    // file then makes dataset 5 fail when it is opened later.
    if (call == 2) std::filesystem::remove(inst.FolderOf(vanishing) + "/VOSKEN.fdb");
  };
  Start();
  form.Button1Click();
  // After the run the holder is killed and reaped with waitpid, which releases the file.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  // Seven datasets are unchecked: 1, 2, 3, 4, 5, 8 and 9. Dataset 7, skipped for its blank name,
  // and dataset 10, the old version, are not among them.
  const TStringList expectedMemo = {
      FindingsHeader(),
      "",
      Sjis("[  6][2023/04/01～2024/03/31] 正常"),
      Sjis("     [131] 普通預金"),
      "",
      Sjis("[確認できなかったデータ]"),
      Sjis("[  1] 基本設定なし"),
      Sjis("[  2] 削除済み"),
      Sjis("[  3] 壊れたファイル"),
      Sjis("[  4] 使用中"),
      Sjis("[  5] 途中で消える"),
      Sjis("[  8] データ区分不明"),
      Sjis("[  9] 残高表なし"),
      "",
  };
  EXPECT_EQ(form.Memo1(), expectedMemo);
  EXPECT_EQ(form.StatusText(),
            Sjis("エラーチェックが終了しました。確認できなかったデータが7件あります。"));
  EXPECT_EQ(form.LastRun.Findings, 1);
  EXPECT_EQ(form.LastRun.Unchecked.size(), 7u);
  EXPECT_EQ(*form.ReportList,
            (TStringList{Sjis("1;6;2023/04/01 ～ 2024/03/31;正常"), Sjis("2;131;普通預金")}))
      << "the check list names findings only";
  // There are ten datasets but nine calls, because dataset 7 is dropped before it is opened.
  EXPECT_EQ(control.processMessagesCalls, 9) << "the blank name is skipped before opening";
  ASSERT_EQ(dialogs.shown.size(), 3u) << "ACCDEF1, the data type and the check are shown";
  EXPECT_NE(dialogs.shown[0].text.find(Sjis("基本設定(ACCDEF1)")), std::string::npos);
  EXPECT_NE(dialogs.shown[2].text.find(Sjis("残高チェック")), std::string::npos);
}

TEST_F(CheckRunTest, EndStatusNeverClaimsWhatWasNotChecked) {
  // The end status follows four facts of a run: findings, unchecked datasets, a system database
  // failure and a dataset list failure. Without findings the text ends with the prompt to click
  // [閉じる]. Every case with something unchecked or failed names it instead of the clean text.
  struct Case {
    int findings;
    size_t unchecked;
    bool systemDatabaseFailed, listFailed;
    const char* status;
  } cases[] = {
      {0, 0, false, false, "残高エラーは有りませんでした。　[閉じる]をクリックしてください。"},
      {2, 0, false, false, "エラーチェックが終了しました。"},
      {0, 3, false, false,
       "確認できなかったデータが3件あります。　[閉じる]をクリックしてください。"},
      {1, 1, false, false, "エラーチェックが終了しました。確認できなかったデータが1件あります。"},
      {0, 0, true, false,
       "システムデータベースに接続できませんでした。　[閉じる]をクリックしてください。"},
      {0, 0, false, true,
       "データ一覧を最後まで読み込めませんでした。　[閉じる]をクリックしてください。"},
      {1, 2, false, true,
       "エラーチェックが終了しました。確認できなかったデータが2件あります。"
       "データ一覧を最後まで読み込めませんでした。"},
  };
  for (const Case& c : cases) {
    TCheckRunOutcome run;
    run.Findings = c.findings;
    run.Unchecked.assign(c.unchecked, "[  1] x");
    run.SystemDatabaseFailed = c.systemDatabaseFailed;
    run.DatasetListFailed = c.listFailed;
    EXPECT_EQ(platform::Cp932ToUtf8(EndStatusText(run)), c.status);
  }
}

// The box that ends a window run names each dataset with its reason, the first ten of many
// with a count of the rest, and the log that holds them all unless it could not be written.
TEST_F(CheckRunTest, TheBoxOfDatasetsNotCheckedFitsOnTheScreen) {
  // Restores ErrorLogDir when the test's scope ends.
  struct LogFolderBack {
    std::string folder = core::SystemDef.ErrorLogDir;
    ~LogFolderBack() { core::SystemDef.ErrorLogDir = folder; }
  } back;
  core::SystemDef.ErrorLogDir = "/var/log/x";
  // Counts of one, exactly the limit and 15 over the limit. Only the first min(count,
  // kUncheckedInTheBox) entries are named with their reasons, and the rest-count sentence appears
  // only past the limit.
  for (const size_t count : {size_t{1}, kUncheckedInTheBox, kUncheckedInTheBox + 15}) {
    SCOPED_TRACE(count);
    TCheckRunOutcome run;
    for (size_t i = 0; i < count; ++i) {
      run.Unchecked.push_back(Sjis("[" + std::to_string(i) + "] 消えた"));
      run.UncheckedWhy.push_back(platform::Data("why" + std::to_string(i)));
    }
    const std::string text = platform::Cp932ToUtf8(UncheckedText(run));
    const size_t named = std::min(count, kUncheckedInTheBox);
    EXPECT_NE(text.find("[" + std::to_string(named - 1) + "] 消えた could not be checked: why"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[" + std::to_string(named) + "] 消えた"), std::string::npos) << text;
    // The texts as the sources write them: this test binds no catalogue.
    EXPECT_EQ(text.find("ほかに15件あります。") != std::string::npos, count > named) << text;
    // The box names the log as ErrorLogDir/FB_ERROR.LOG, and names no log once UncheckedLogged is
    // false.
    EXPECT_NE(text.find("/var/log/x/FB_ERROR.LOG"), std::string::npos) << text;
    run.UncheckedLogged = false;
    EXPECT_EQ(platform::Cp932ToUtf8(UncheckedText(run)).find("FB_ERROR.LOG"), std::string::npos)
        << "no log is claimed that was not written";
  }
}

TEST_F(CheckRunTest, WithoutFindingsTheBlockIsAllOfTheTextArea) {
  RegisteredDataset clean = Dataset(1, "鈴木商事", "0");
  RegisteredDataset gone = Dataset(2, "削除済み", "100");
  gone.createDatabase = false;
  for (const auto& d : {clean, gone}) inst.AddDataset(d);
  Start();
  form.Button1Click();
  // Without findings the text area holds only the block of unchecked datasets, with no findings
  // header, and Button2 stays disabled.
  EXPECT_EQ(form.Memo1(),
            (TStringList{Sjis("[確認できなかったデータ]"), Sjis("[  2] 削除済み"), ""}));
  EXPECT_EQ(form.StatusText(),
            Sjis("確認できなかったデータが1件あります。　[閉じる]をクリックしてください。"));
  EXPECT_FALSE(form.Button2Enabled());
  EXPECT_TRUE(form.ReportList->empty());
}

TEST_F(CheckRunTest, SystemDatabaseLostBeforeARunIsNotReportedAsClean) {
  inst.AddDataset(Dataset(1, "データ", "100"));
  Start();
  // The system database is closed and its file renamed after FormCreate, so the run itself cannot
  // reach it.
  data::DM->IBDatabaseDEF.Close();
  std::filesystem::rename(inst.SystemFolder() + "/VOSKENDEF.FDB",
                          inst.SystemFolder() + "/VOSKENDEF.OLD");
  form.Button1Click();
  EXPECT_TRUE(form.LastRun.SystemDatabaseFailed);
  EXPECT_TRUE(form.Memo1().empty());
  EXPECT_EQ(form.StatusText(),
            Sjis("システムデータベースに接続できませんでした。　[閉じる]をクリックしてください。"));
}

// SERVER and SBC mode through the Firebird server on loopback.
TEST_F(CheckRunTest, ServerModesNameTheConnection) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on localhost:3050";
  RegisteredDataset d = Dataset(1, "サーバのデータ", "2500");
  inst.AddDataset(d);
  // The folders are opened to everyone and the database files handed to the server's user, so the
  // server process can open them.
  for (const std::string& path : {programData.path(), inst.SystemFolder(), inst.FolderOf(d)}) {
    std::filesystem::permissions(path, std::filesystem::perms::all);
  }
  if (!testsupport::GiveToServer(inst.SystemFolder() + "/VOSKENDEF.FDB") ||
      !testsupport::GiveToServer(inst.FolderOf(d) + "/VOSKEN.fdb")) {
    GTEST_SKIP() << "the database files cannot be handed to the server's user (not root)";
  }
  struct Case {
    const char* connect;
    std::string status;
  } cases[] = {{"1", Sjis("接続しました。（CS:localhost）")}, {"2", Sjis("接続しました。（SBC）")}};
  for (const Case& c : cases) {
    inst.WriteIni(c.connect);
    view.statuses.clear();
    form.SetView(&view);
    form.FormCreate();
    ASSERT_FALSE(control.Terminated()) << control.TerminateReason();
    // Through a server a worker mostly waits: four per core, eight at most; --workers rules.
    EXPECT_EQ(form.CheckWorkerCount(), std::min(4 * platform::CoreCount(), 8));
    // A set CheckWorkers of 3 takes the place of the computed count, and 0 goes back to it for the
    // run below.
    form.CheckWorkers = 3;
    EXPECT_EQ(form.CheckWorkerCount(), 3);
    form.CheckWorkers = 0;
    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
    form.Button1Click();
    EXPECT_EQ(view.statuses.at(1), c.status);
    EXPECT_EQ(form.LastRun.Findings, 1);
    // In these modes the dataset's database name carries the "localhost:" prefix.
    EXPECT_EQ(data::DM->IBDatabaseDAT.DatabaseName,
              "localhost:" + inst.FolderOf(d) + "/VOSKEN.fdb");
  }
}

// Offices name their folders in Japanese: the system folder, a dataset's own folder and a
// shared dataset in the system folder, through the embedded engine and through the server.
TEST_F(CheckRunTest, JapaneseFolderNamesAreOpened) {
  const std::string root = platform::FromOsPath(programData / "財務データ");
  fixture::Installation jp(root);
  jp.CreateSystemDatabase();
  system.commonAppData = root;
  RegisteredDataset own = Dataset(1, "アルファ社 令和5年度", "100");
  // The three datasets reach the Japanese folders three ways. Dataset 1 has its own folder under
  // the root, dataset 2 the default numbered folder, and dataset 3 is shared through the system
  // folder (netdrive and kyoyulock set).
  own.folder = platform::JoinPath(root, Sjis("顧客データ/アルファ社"));
  RegisteredDataset numbered = Dataset(2, "ベータ商会 令和5年度", "200");
  RegisteredDataset shared = Dataset(3, "ガンマ医院 令和5年度", "300");
  shared.netdrive = 1;
  shared.kyoyulock = 1;
  for (const auto& d : {own, numbered, shared}) jp.AddDataset(d);
  ASSERT_TRUE(std::filesystem::exists(programData / "財務データ/顧客データ/アルファ社/VOSKEN.fdb"));

  struct Case {
    const char* connect;
    bool server;
  } cases[] = {{"0", false}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    if (c.server) {
      if (!testsupport::ServerAnswers()) {
        GTEST_SKIP() << "no Firebird server answers on localhost:3050";
      }
      testsupport::GiveFolderToServer(programData.path());
    }
    jp.WriteIni(c.connect);
    form.SetView(&view);
    form.FormCreate();
    ASSERT_FALSE(control.Terminated()) << control.TerminateReason();
    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
    form.Button1Click();
    // All three have findings in each mode, so every folder was opened.
    EXPECT_EQ(form.LastRun.Findings, 3);
    EXPECT_TRUE(form.LastRun.Unchecked.empty());
    EXPECT_EQ(form.StatusText(), Sjis("エラーチェックが終了しました。"));
    EXPECT_EQ(form.Memo1().at(2), Sjis("[  1][2023/04/01～2024/03/31] アルファ社 令和5年度"));
    EXPECT_EQ(core::SystemDef.DataDir, jp.FolderOf(shared)) << "the shared dataset's SYSDIR/%4.4d";
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

TEST_F(CheckRunTest, CloseBetweenDatasetsStopsBeforeTheNextOne) {
  for (int rec : {1, 2, 3}) inst.AddDataset(Dataset(rec, "データ", "100"));
  control.onProcessMessages = [&](int call) {
    // Closing at the first call stops the run after the dataset in hand, so there is one call and
    // one finding, and that dataset's two report lines are kept.
    if (call == 1) form.Button3Click();
  };
  Start();
  form.Button1Click();
  EXPECT_EQ(control.processMessagesCalls, 1);
  EXPECT_EQ(form.LastRun.Findings, 1) << "the dataset in hand is finished";
  EXPECT_EQ(form.ReportList->size(), 2u);
  EXPECT_EQ(form.StatusText(), Sjis("エラーチェックが終了しました。")) << "the end steps ran";
  // The form is terminated and no longer Running, yet the end steps have still set the status.
  EXPECT_TRUE(control.Terminated());
  EXPECT_FALSE(form.Running);
}

namespace {

// A run as the window, the boxes, the logs and the data module show it afterwards. The logs'
// time stamps are left out.
struct RunRecord {
  // The defaulted operator== compares every field. The field-by-field EXPECTs name the field that
  // differs, and == catches any field they leave out.
  TStringList memo, report, statuses, edits, boxes, unchecked, why;
  std::vector<std::pair<int, int>> progress;
  std::string fbErrorTxt, fbErrorLog, dataDir, entText, lastConnectError, databaseName;
  int findings = 0, visited = 0;
  std::vector<app::TDatasetVisit> datasets;
  bool operator==(const RunRecord&) const = default;
};

// A catalogue that takes every way of reading at once and every way back to the statements.
void MakeCatalogueForReadingAtOnce(fixture::Installation& inst) {
  inst.CreateSystemDatabase();
  std::vector<RegisteredDataset> all;
  // Nine datasets; those whose REC is a multiple of 4 have no findings. Dataset 8 is a combined
  // dataset over 1 and 3.
  for (int rec = 1; rec <= 9; ++rec) {
    RegisteredDataset d = fixture::SampleDataset(rec, Sjis("データ") + std::to_string(rec),
                                                 rec % 4 == 0 ? "0" : "300");
    if (rec == 8) d.gassan = 1, d.childRecs = {1, 3};
    inst.AddDataset(d);
    all.push_back(d);
  }
  auto exec = [&](int rec, const std::string& sql) {
    fixture::FixtureDb::Open(inst.FolderOf(all[static_cast<size_t>(rec - 1)]) + "/VOSKEN.fdb")
        ->Exec(sql);
  };
  // Each exec spoils one dataset in its own way. Dataset 2 loses ACCDEF1's rows. Dataset 3 gets an
  // extra setting row, then every ACCREG row doubled by copying the table into itself. Dataset 5
  // loses ACCTOTALNAME, 6 loses KAMOKU_SZ, and 7 loses ACCDEF1's GENKA_USE column. Dataset 9 gets
  // one more KAMOKU_SZ row.
  exec(2, "DELETE FROM ACCDEF1");
  exec(3, "INSERT INTO ACCREG (AGROUP,ACODE,ATYPE,ATEXT) VALUES ('" + Sjis("基本設定") + "','" +
              Sjis("合算データ数") + "','" + Sjis("整数") + "','7')");
  exec(3, "INSERT INTO ACCREG SELECT * FROM ACCREG");
  exec(5, "DROP TABLE ACCTOTALNAME");
  exec(6, "DROP TABLE KAMOKU_SZ");
  exec(7, "ALTER TABLE ACCDEF1 DROP GENKA_USE");
  exec(9,
       "INSERT INTO KAMOKU_SZ (SCODE,KCODE,HCODE,BCODE,KAISIZAN,KISHU_KOMI,KISHU_NUKI) "
       "VALUES ('0','1130','003','000',0,0,0)");
  auto system = fixture::FixtureDb::Open(inst.SystemFolder() + "/VOSKENDEF.FDB");
  // The system database also gets a SYSDEF row and a SYSREG setting under an extra operator code.
  system->Exec("INSERT INTO SYSDEF (OPCODE,DataDir) VALUES (100009999,'/srv')");
  system->Exec("INSERT INTO SYSREG (OPCODE,SCODE,STYPE,STEXT) VALUES (100009999,'" +
               Sjis("試算表タイトル") + "','" + Sjis("文字") + "','TB')");
}

// The rows a run leaves in the databases: every dataset's ACCREG and the system's SYSREG.
std::vector<std::string> StoredSettings(fixture::Installation& inst) {
  // Each ACCREG row is prefixed with its REC, and the SYSREG rows follow, so the lists of two runs
  // can be compared whole.
  std::vector<std::string> rows;
  for (int rec = 1; rec <= 9; ++rec) {
    RegisteredDataset d;
    d.rec = rec;
    for (const std::string& r :
         testsupport::Column(inst.FolderOf(d) + "/VOSKEN.fdb",
                             "SELECT AGROUP||'|'||ACODE||'|'||ATYPE||'|'||ATEXT FROM ACCREG")) {
      rows.push_back(std::to_string(rec) + ":" + r);
    }
  }
  for (const std::string& r :
       testsupport::Column(inst.SystemFolder() + "/VOSKENDEF.FDB",
                           "SELECT OPCODE||'|'||SCODE||'|'||STYPE||'|'||STEXT FROM SYSREG")) {
    rows.push_back(r);
  }
  return rows;
}

std::string WithoutTimes(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line)) {
    // A line of at least 19 characters with '/' at index 4 and ':' at index 13, as in a stamp
    // written yyyy/mm/dd hh:mm:ss, becomes "<time>". Every line, the last one included, is given
    // back ending in "\n".
    const bool time = line.size() >= 19 && line[4] == '/' && line[13] == ':';
    out += (time ? std::string("<time>") : line) + "\n";
  }
  return out;
}

// Runs the check on that many workers and records what it shows.
RunRecord RecordRun(TForm1& form, RecordingView& view, testsupport::ScriptedDialogs& dialogs,
                    const std::string& logs, int workers) {
  // The logs, the recorders and AccInfo are cleared before each run, so a record holds only that
  // run's output and nothing left by an earlier run can make two runs look alike.
  std::filesystem::remove(logs + "/FB_ERROR.TXT");
  std::filesystem::remove(logs + "/FB_ERROR.LOG");
  dialogs.shown.clear();
  view.statuses.clear();
  view.edit1.clear();
  view.progress.clear();
  data::AccInfo = data::TACCINF();
  form.CheckWorkers = workers;
  form.Button1Click();
  RunRecord r;
  r.memo = form.Memo1();
  r.report = *form.ReportList;
  r.statuses = view.statuses;
  r.edits = view.edit1;
  r.progress = view.progress;
  for (const auto& shown : dialogs.shown) r.boxes.push_back(shown.caption + "|" + shown.text);
  r.unchecked = form.LastRun.Unchecked;
  for (const platform::Said& why : form.LastRun.UncheckedWhy) r.why.push_back(why.local);
  r.findings = form.LastRun.Findings;
  r.visited = form.LastRun.Visited;
  r.datasets = form.LastRun.Datasets;
  r.fbErrorTxt = WithoutTimes(testsupport::ReadFile(logs + "/FB_ERROR.TXT"));
  r.fbErrorLog = WithoutTimes(testsupport::ReadFile(logs + "/FB_ERROR.LOG"));
  r.dataDir = core::SystemDef.DataDir;
  r.entText = data::AccInfo.ENTTEXT;
  r.lastConnectError = data::DM->LastConnectError;
  r.databaseName = data::DM->IBDatabaseDAT.DatabaseName;
  return r;
}

}  // namespace

// Datasets checked on several workers show, box and log exactly what one worker does, in
// catalogue order, and leave the data module as one worker leaves it; through the embedded
// engine and through the server.
TEST_F(CheckRunTest, ManyWorkersShowWhatOneWorkerShows) {
  system.programFile = programData / "tools/bin/balance-check";
  std::filesystem::create_directories(programData / "tools/bin");
  std::vector<RegisteredDataset> all;
  for (int rec = 1; rec <= 14; ++rec) {
    // Fourteen datasets. Those whose REC is a multiple of 3 check clean, 4 has no database, 7 has
    // a blank name and 9 is version 5. Below, 2 loses ACCDEF1's rows and 6 and 11 lose KAMOKU_SZ.
    // That leaves findings in 1, 5, 8, 10, 13 and 14, six in all.
    RegisteredDataset d = Dataset(rec, ("データ" + std::to_string(rec)).c_str(),
                                  rec % 3 == 0 ? "0" : std::to_string(rec * 100).c_str());
    if (rec == 4) d.createDatabase = false;  // cannot be opened
    if (rec == 7) d.info.enttext = " ";      // skipped
    if (rec == 9) d.info.versions = {{5, 0, 0}};
    inst.AddDataset(d);
    all.push_back(d);
  }
  fixture::FixtureDb::Open(inst.FolderOf(all[1]) + "/VOSKEN.fdb")->Exec("DELETE FROM ACCDEF1");
  fixture::FixtureDb::Open(inst.FolderOf(all[5]) + "/VOSKEN.fdb")->Exec("DROP TABLE KAMOKU_SZ");
  fixture::FixtureDb::Open(inst.FolderOf(all[10]) + "/VOSKEN.fdb")->Exec("DROP TABLE KAMOKU_SZ");

  const std::string logs = programData / "tools";
  auto record = [&](int workers) { return RecordRun(form, view, dialogs, logs, workers); };

  for (const char* connect : {"0", "1"}) {
    SCOPED_TRACE(connect);
    if (std::string(connect) == "1") {
      if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
      testsupport::GiveFolderToServer(programData.path());
    }
    inst.WriteIni(connect);
    Start();
    const RunRecord one = record(1);
    ASSERT_EQ(one.findings, 6);
    ASSERT_EQ(one.unchecked.size(), 4u) << "2, 4, 6 and 11";
    ASSERT_EQ(one.boxes.size(), 3u) << "ACCDEF1 and the two checks";
    EXPECT_NE(one.fbErrorLog.find(inst.FolderOf(all[10])), std::string::npos) << one.fbErrorLog;
    // Dataset 6's failure is logged before dataset 11's, in catalogue order, whatever the order in
    // which the workers finished.
    EXPECT_LT(one.fbErrorLog.find(inst.FolderOf(all[5])),
              one.fbErrorLog.find(inst.FolderOf(all[10])));
    // The data directory and ENTTEXT are those of dataset 14, the last in the catalogue.
    EXPECT_EQ(one.dataDir, inst.FolderOf(all[13]));
    EXPECT_EQ(one.entText, Sjis("データ14"));
    // What each entry came to, with the boxes shown while it was checked.
    using State = app::TDatasetState;
    using Stage = app::TCheckStage;
    ASSERT_EQ(one.datasets.size(), 14u);
    for (int rec = 1; rec <= 14; ++rec) {
      SCOPED_TRACE(rec);
      const app::TDatasetVisit& v = one.datasets[static_cast<size_t>(rec - 1)];
      EXPECT_EQ(v.REC, rec);
      const State state = rec == 2 || rec == 4 || rec == 6 || rec == 11 ? State::Unchecked
                          : rec == 7                                    ? State::Skipped
                          : rec == 9                                    ? State::NotConcerned
                          : rec % 3 == 0                                ? State::Checked
                                                                        : State::Findings;
      EXPECT_EQ(v.State, state);
      const Stage stage = rec == 2                ? Stage::AccountingInformation
                          : rec == 4              ? Stage::Connection
                          : rec == 6 || rec == 11 ? Stage::OpeningBalances
                                                  : Stage::None;
      EXPECT_EQ(v.FailedAt, stage);
      EXPECT_EQ(v.Boxes.size(), rec == 2 || rec == 6 || rec == 11 ? 1u : 0u);
      EXPECT_EQ(v.Why.empty(), rec != 4) << "only the connection's failure is a text of its own";
      // The version is known for every visit that got past opening, and also for a failure at the
      // opening balances.
      EXPECT_EQ(v.VersionRead, (state != State::Unchecked && state != State::Skipped) ||
                                   stage == Stage::OpeningBalances);
      EXPECT_EQ(v.VerMajor, !v.VersionRead ? 0 : rec == 9 ? 5 : 6);
      if (state == State::Findings) {
        ASSERT_EQ(v.Accounts.size(), 1u);
        EXPECT_EQ(v.Accounts[0], (app::TFoundAccount{"131", Sjis("普通預金"), "000"}));
      } else {
        EXPECT_TRUE(v.Accounts.empty());
      }
      EXPECT_EQ(v.Name, rec == 7 ? " " : Sjis("データ") + std::to_string(rec));
    }
    EXPECT_EQ(one.datasets[5].Boxes[0].Caption + one.datasets[10].Boxes[0].Caption,
              Sjis("エラーエラー"));
    // Sixteen workers is more than there are datasets.
    for (int workers : {2, 3, 5, 16}) {
      SCOPED_TRACE(workers);
      const RunRecord many = record(workers);
      EXPECT_EQ(many.memo, one.memo);
      EXPECT_EQ(many.report, one.report);
      EXPECT_EQ(many.statuses, one.statuses);
      EXPECT_EQ(many.edits, one.edits);
      EXPECT_EQ(many.progress, one.progress);
      EXPECT_EQ(many.boxes, one.boxes);
      EXPECT_EQ(many.unchecked, one.unchecked);
      EXPECT_EQ(many.why, one.why);
      EXPECT_EQ(many.fbErrorTxt, one.fbErrorTxt);
      EXPECT_EQ(many.fbErrorLog, one.fbErrorLog);
      EXPECT_EQ(many.dataDir, one.dataDir);
      EXPECT_EQ(many.entText, one.entText);
      EXPECT_EQ(many.lastConnectError, one.lastConnectError);
      EXPECT_EQ(many.databaseName, one.databaseName);
      EXPECT_TRUE(many == one);
    }
    // Both globals are dropped so that Start builds them anew in the next mode.
    catalogue::FDATASENTAKU.reset();
    data::DM.reset();
  }
}

// Reading at once shows, boxes, logs and writes exactly what reading statement by statement
// does, datasets that go back to the statements included; through the embedded engine and the
// server, on one worker and on several.
TEST_F(CheckRunTest, ReadingAtOnceShowsWhatTheStatementsShow) {
  system.programFile = programData / "tools/bin/balance-check";
  std::filesystem::create_directories(programData / "tools/bin");
  const std::string logs = programData / "tools";
  fixture::Installation catalogue(programData / "catalogue");
  system.commonAppData = catalogue.ProgramData();
  std::filesystem::permissions(programData.path(), std::filesystem::perms::all);
  for (const char* connect : {"0", "1"}) {
    for (int workers : {1, 3}) {
      SCOPED_TRACE(std::string(connect) + " on " + std::to_string(workers));
      RunRecord records[2];
      std::vector<std::string> stored[2];
      for (int atOnce = 0; atOnce < 2; ++atOnce) {
        // The catalogue is built anew before each of the two runs, so reading at once starts from
        // the same databases that reading statement by statement did, not from the rows that run
        // wrote.
        std::filesystem::remove_all(catalogue.ProgramData());
        core::ConnectMode = core::kConnectLocal;
        MakeCatalogueForReadingAtOnce(catalogue);
        catalogue.WriteIni(connect);
        if (std::string(connect) == "1") {
          if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server on :3050";
          testsupport::GiveFolderToServer(catalogue.ProgramData());
        }
        form.ReadAtOnce =
            atOnce == 1 ? data::TDM::Reading::AtOnce : data::TDM::Reading::StatementByStatement;
        core::SystemDef = core::TSystemDef();
        Start();
        ASSERT_EQ(data::DM->ReadAtOnce, form.ReadAtOnce);
        EXPECT_EQ(data::DM->SysDefReadAtOnce, atOnce == 1);
        records[atOnce] = RecordRun(form, view, dialogs, logs, workers);
        EXPECT_EQ(catalogue::FDATASENTAKU->ListReadAtOnce, atOnce == 1);
        catalogue::FDATASENTAKU.reset();
        data::DM.reset();
        core::ConnectMode = core::kConnectLocal;
        stored[atOnce] = StoredSettings(catalogue);
      }
      const RunRecord& one = records[0];
      ASSERT_EQ(one.visited, 9);
      EXPECT_EQ(one.unchecked.size(), 3u) << "2, 6 and 7";
      // ACCDEF1's row, the column and the check; the totals' database errors only go to the log.
      EXPECT_EQ(one.boxes.size(), 3u);
      EXPECT_FALSE(one.fbErrorLog.empty());
      EXPECT_EQ(records[1].memo, one.memo);
      EXPECT_EQ(records[1].report, one.report);
      EXPECT_EQ(records[1].statuses, one.statuses);
      EXPECT_EQ(records[1].boxes, one.boxes);
      EXPECT_EQ(records[1].fbErrorTxt, one.fbErrorTxt);
      EXPECT_EQ(records[1].fbErrorLog, one.fbErrorLog);
      EXPECT_EQ(records[1].entText, one.entText);
      EXPECT_TRUE(records[1] == one);
      // Both ways of reading leave the same ACCREG and SYSREG rows behind.
      EXPECT_EQ(stored[1], stored[0]);
      EXPECT_GT(stored[0].size(), 29u + 13u * 5) << "defaults were written";
    }
  }
}

namespace {

int AccRegRows(const std::string& databaseName) {
  return testsupport::CountRows(databaseName, "ACCREG");
}

}  // namespace

// A close during a run on several workers opens no further dataset, and every dataset the
// workers had opened (and written default settings into) is finished and shown.
TEST_F(CheckRunTest, CloseOnSeveralWorkersShowsEveryDatasetItOpened) {
  std::vector<RegisteredDataset> all;
  for (int rec = 1; rec <= 12; ++rec) {
    all.push_back(Dataset(rec, "データ", "100"));
    inst.AddDataset(all.back());
  }
  // Closing at the second call, with three workers, lets the workers finish what they hold but
  // open nothing more.
  control.onProcessMessages = [&](int call) {
    if (call == 2) form.Button3Click();
  };
  Start();
  form.CheckWorkers = 3;
  form.Button1Click();
  EXPECT_TRUE(form.LastRun.Stopped);
  EXPECT_EQ(form.StatusText(), Sjis("エラーチェックが終了しました。"));
  // Reading a dataset's accounting information writes its default settings rows.
  std::vector<int> read, shown;
  for (const RegisteredDataset& d : all) {
    // A dataset with ACCREG rows is one whose accounting information was read, that is, one a
    // worker opened.
    if (AccRegRows(inst.FolderOf(d) + "/VOSKEN.fdb") > 0) read.push_back(d.rec);
  }
  for (const TDatasetVisit& v : form.LastRun.Datasets) shown.push_back(v.REC);
  EXPECT_EQ(shown, read) << "every dataset opened is shown, and no other";
  EXPECT_GE(read.size(), 2u) << "the second dataset, in hand at the close, is finished";
  EXPECT_LE(read.size(), 3u) << "only what the three workers had in hand at the close";
  EXPECT_EQ(form.LastRun.Findings, static_cast<int>(read.size()));
  // Every dataset shown has one finding and so two report lines.
  EXPECT_EQ(form.ReportList->size(), 2 * read.size());
  EXPECT_EQ(form.LastRun.Visited, static_cast<int>(read.size()));
}

// One database registered under several catalogue entries (its folder spelt in other ways and
// reached through a symbolic link) is checked by one worker at a time: its default settings
// rows are written once, and the run shows what a run on one worker shows. Two workers on it at
// once would each miss the other's uncommitted rows and write them again, so the runs are
// repeated.
TEST_F(CheckRunTest, ADatabaseRegisteredManyTimesIsCheckedOneWorkerAtATime) {
  const std::string parent = programData / "shared";
  RegisteredDataset first = Dataset(1, "共有データ1", "100");
  first.folder = parent + "/X";
  inst.AddDataset(first);
  const std::vector<std::string> spellings =
      testsupport::SpellingsOf(parent, "X", programData / "link");
  std::vector<RegisteredDataset> others;
  int rec = 2;
  // Fifteen more entries point at the same folder through other spellings and the link, and create
  // no database of their own. Every fourth copy (0, 4, 8, 12) is followed by a dataset of its own,
  // four in all, so the run has 16 + 4 findings.
  for (int copy = 0; copy < 15; ++copy) {
    RegisteredDataset d = Dataset(rec, ("共有データ" + std::to_string(rec)).c_str(), "100");
    d.folder = spellings[static_cast<size_t>(copy) % spellings.size()];
    d.createDatabase = false;
    inst.AddDataset(d);
    ++rec;
    // Datasets of their own in between, which go on beside the shared one.
    if (copy % 4 == 0) {
      others.push_back(Dataset(rec++, "別のデータ", "200"));
      inst.AddDataset(others.back());
    }
  }

  auto record = [&](int workers) {
    dialogs.shown.clear();
    form.CheckWorkers = workers;
    form.Button1Click();
    RunRecord r;
    r.memo = form.Memo1();
    r.report = *form.ReportList;
    for (const auto& shown : dialogs.shown) r.boxes.push_back(shown.caption + "|" + shown.text);
    r.findings = form.LastRun.Findings;
    r.datasets = form.LastRun.Datasets;
    return r;
  };
  for (const char* connect : {"0", "1"}) {
    SCOPED_TRACE(connect);
    // Gives the prefix a database name needs in this mode, or nothing when the server does not
    // answer.
    const std::optional<std::string> server =
        testsupport::DatabasePrefixFor(connect, programData.path());
    if (!server) GTEST_SKIP() << "no Firebird server answers on :3050";
    const std::string& prefix = *server;
    const std::string shared = prefix + parent + "/X/VOSKEN.fdb";
    auto clearSettings = [&] { fixture::FixtureDb::Open(shared)->Exec("DELETE FROM ACCREG"); };
    inst.WriteIni(connect);
    Start();
    clearSettings();
    const RunRecord one = record(1);
    const int rows = AccRegRows(shared);
    ASSERT_GT(rows, 0);
    ASSERT_EQ(one.findings, 16 + static_cast<int>(others.size()));
    ASSERT_TRUE(one.boxes.empty());
    // Eight rounds with sixteen workers, each after clearing the shared database's ACCREG. Every
    // round must write the one-worker count of rows again and show the one-worker memo, report,
    // boxes and visits.
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      clearSettings();
      const RunRecord many = record(16);
      EXPECT_EQ(AccRegRows(shared), rows) << "the default settings rows are written once";
      EXPECT_EQ(many.memo, one.memo);
      EXPECT_EQ(many.report, one.report);
      EXPECT_EQ(many.boxes, one.boxes);
      EXPECT_TRUE(many.datasets == one.datasets);
    }
    catalogue::FDATASENTAKU.reset();
    data::DM.reset();
  }
}
