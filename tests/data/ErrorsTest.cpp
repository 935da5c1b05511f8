/*
 * Tests the error-reporting layer: how fnShowError and fnShowIBError build dialog text, which
 * caught exceptions ReportCaught shows, how SplitLines cuts text, where and how the two error logs
 * FB_ERROR.TXT and FB_ERROR.LOG are written, and what the engine error-text table holds. Dialogs
 * are never displayed; the fixture's dialogs.shown records each one, so a test counts them and
 * reads their text, caption and icon. Log tests point core::SystemDef.BaseDir or ErrorLogDir at
 * the fixture's temporary dir before reporting. The IBErrorText tests use plain TEST because they
 * need no data module, dialogs or files.
 */
#include "data/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/IBQuery.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using platform::Sjis;

using testsupport::ReadFile;

// Adds nothing of its own: every test here works through the inherited dialogs record, temporary
// dir and data module.
class ErrorsTest : public testsupport::DataModuleTest {};

// The detail block is "\r\r" plus the bracketed heading, "\r" and the detail, appended to the
// message. The first message already ends in "\r", so the expected text has three carriage returns
// before the heading.
TEST_F(ErrorsTest, ShowErrorAddsTheDetailBlockWithCarriageReturns) {
  fnShowError(Sjis("基本情報の取得に失敗しました。\r"),
              Sjis("基本設定(ACCDEF1)のレコードが見つかりませんでした。"));
  fnShowError("", "detail");
  fnShowError("message", "");
  fnShowError("", "");
  // Four calls give only three dialogs: the call with both message and detail empty shows nothing.
  // An empty detail shows the message alone, and an empty message still gets the whole block.
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[0].text, Sjis("基本情報の取得に失敗しました。\r\r\r[詳細情報]\r基本設定("
                                        "ACCDEF1)のレコードが見つかりませんでした。"));
  EXPECT_EQ(dialogs.shown[0].caption, Sjis("エラー"));
  EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(dialogs.shown[1].text, Sjis("\r\r[詳細情報]\rdetail"));
  EXPECT_EQ(dialogs.shown[2].text, "message");
}

// The data module passes over database errors quietly (they were shown where they happened);
// a programming fault in the client layer's use reaches the general error display.
TEST_F(ErrorsTest, MisuseOfTheClientLayerIsShownWhereDatabaseErrorsAreNot) {
  // A real attached database is needed so that the first case fails inside the engine rather than
  // in the client layer.
  CreateSystemDatabase();
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  // Each case gives the number of dialogs ReportCaught must show. The missing table is a database
  // error and shows none. The unknown parameter name is a client-layer misuse and shows one whose
  // text carries the exception's message.
  struct Case {
    const char* sql;
    const char* param;
    size_t shown;
  } cases[] = {
      {"SELECT X FROM NOWHERE", nullptr, 0},                     // a database error
      {"SELECT REC FROM DATALIST WHERE REC=:REC", "RECORD", 1},  // a parameter it lacks
  };
  for (const Case& c : cases) {
    dialogs.shown.clear();
    TIBQuery q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
    try {
      q.SetSQL(c.sql);
      // RECORD is not among the statement's parameters (only REC is), so ParamByName throws here
      // and Open is never reached.
      if (c.param) q.ParamByName(c.param).SetAsInteger(1);
      q.Open();
    } catch (...) {
      // ReportCaught is given no exception object, so it is called inside the handler, where the
      // caught exception is still current.
      ReportCaught(Sjis("取得に失敗しました。"));
    }
    ASSERT_EQ(dialogs.shown.size(), c.shown) << c.sql;
    if (c.shown) {
      EXPECT_NE(dialogs.shown[0].text.find("parameter not found: RECORD"), std::string::npos)
          << dialogs.shown[0].text;
    }
    // Each case ends the query and the transaction it left behind, so the next case starts with
    // neither open.
    q.Close();
    EndQuietly(DM->IBTransactionDEF, false);
  }
}

TEST_F(ErrorsTest, SplitLinesOnEveryKindOfBreak) {
  // "\r\n" counts as one break, and a lone "\r" or "\n" as one each. A final break adds no empty
  // line after it. So "a\r\r\n" ends "a" at the "\r" and an empty line at the "\r\n", giving {"a",
  // ""}, and empty input gives no lines at all.
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitLines("\r\nx"), (std::vector<std::string>{"", "x"}));
  EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
}

// The dialog keeps the engine message as it came, followed by "\r\r\n" and the table text. The
// logs re-cut the message with SplitLines and join it with CRLF, so the same report there reads
// "...failed\r\n\r\n" before the table text. The second code has no table entry, so its text is
// the single blank that yields the " \r\n" line.
TEST_F(ErrorsTest, IBErrorDialogAndBothLogsInCp932WithCrLf) {
  DM->IBDatabaseDAT.DatabaseName = "SRV1:D:\\DATA\\0003\\VOSKEN.fdb";
  core::SystemDef.HostName = "SRV1";
  EIBError first(
      "lock conflict on no wait transaction\r\nAcquire lock for relation (ACCREG) failed", -901,
      335544345);
  fnShowIBError(first, Sjis("残高チェック"));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const std::string expectedDialog =
      Sjis("残高チェック") + "\r\nErrCode<335544345>  SQLCODE<-901>\r\n" + first.Message +
      "\r\r\n" + Sjis("（NO WAIT トランザクションのロックが衝突しています）") + "\r\n";
  EXPECT_EQ(dialogs.shown[0].text, expectedDialog);

  EIBError second("unsupported on-disk structure", -820, 335544379);
  fnShowIBError(second, "");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text.substr(0, 2), "\r\n")
      << "an empty message gives an empty first line";

  const std::string txt = ReadFile(dir / "FB_ERROR.TXT");
  const std::string log = ReadFile(dir / "FB_ERROR.LOG");
  // Every report in both logs ends in this trailer: empty version and serial fields, the host name
  // from SystemDef, the data database's name, a yyyy/mm/dd hh:mm:ss time stamp, and two fixed
  // closing lines.
  const std::regex trailer(
      "PG_VERSION\\[\\]\r\nDB_VERSION\\[\\]\r\nSerial\\[\\]\r\nServer\\[SRV1\\]\r\n"
      "DatabaseName\\[SRV1:D:\\\\DATA\\\\0003\\\\VOSKEN\\.fdb\\]\r\n"
      "\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\r\nWS-01\r\n100009999\r\n");
  const std::string firstBody = Sjis("残高チェック") +
                                "\r\nErrCode<335544345>  SQLCODE<-901>\r\n"
                                "lock conflict on no wait transaction\r\n"
                                "Acquire lock for relation (ACCREG) failed\r\n\r\n" +
                                Sjis("（NO WAIT トランザクションのロックが衝突しています）") +
                                "\r\n";
  const std::string secondBody =
      "\r\nErrCode<335544379>  SQLCODE<-820>\r\nunsupported on-disk structure\r\n\r\n \r\n";
  std::smatch m;
  // rfind(x, 0) == 0 is a starts-with test. FB_ERROR.TXT holds only the second report, because
  // each report replaces the file.
  ASSERT_TRUE(txt.rfind(secondBody, 0) == 0) << txt;
  std::string txtRest = txt.substr(secondBody.size());
  EXPECT_TRUE(std::regex_match(txtRest, trailer)) << txtRest;
  // FB_ERROR.LOG is appended to, so it begins with the first report and holds first body, trailer,
  // second body and trailer, in that order.
  ASSERT_TRUE(log.rfind(firstBody, 0) == 0) << log;
  std::string logRest = log.substr(firstBody.size());
  size_t secondAt = logRest.find(secondBody);
  ASSERT_NE(secondAt, std::string::npos);
  EXPECT_TRUE(std::regex_match(logRest.substr(0, secondAt), trailer));
  EXPECT_TRUE(std::regex_match(logRest.substr(secondAt + secondBody.size()), trailer));
}

// When ErrorLogDir is set, it takes both logs in place of BaseDir. Its folder does not exist
// beforehand and is created by the first report.
TEST_F(ErrorsTest, LogsGoToTheStateFolderMadeWhenFirstNeeded) {
  core::SystemDef.BaseDir = dir.path();
  core::SystemDef.ErrorLogDir = dir / "state/balance-check";
  fnShowIBError(EIBError("x", -902, 335544344), "m");
  EXPECT_NE(ReadFile(dir / "state/balance-check/FB_ERROR.TXT").find("ErrCode<335544344>"),
            std::string::npos);
  EXPECT_NE(ReadFile(dir / "state/balance-check/FB_ERROR.LOG").find("ErrCode<335544344>"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "FB_ERROR.TXT"));
  // Cleared so that the tests after this one write their logs to BaseDir again.
  core::SystemDef.ErrorLogDir.clear();
}

// Unlike ErrorLogDir, a missing BaseDir folder is not created. The dialog still comes first, and
// only then does the write fail with EFileError.
TEST_F(ErrorsTest, UnwritableLogFailsAfterTheDialog) {
  core::SystemDef.BaseDir = dir / "missing";
  EXPECT_THROW(fnShowIBError(EIBError("x", -902, 335544344), "m"), EFileError);
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// A link planted in a log's place is never written through: FB_ERROR.TXT, which is replaced
// each time, replaces the link itself; FB_ERROR.LOG, which is appended to, is refused.
TEST_F(ErrorsTest, LogsAreNeverWrittenThroughASymbolicLink) {
  core::SystemDef.BaseDir = dir.path();
  testsupport::WriteFile(dir / "precious.txt", "kept");
  std::filesystem::create_symlink(dir / "precious.txt", dir / "FB_ERROR.TXT");
  std::filesystem::create_symlink(dir / "precious.txt", dir / "FB_ERROR.LOG");
  // The throw comes from FB_ERROR.LOG, but the checks below show that FB_ERROR.TXT was still
  // written, as a regular file in the link's place, and that the link's target kept its content.
  try {
    fnShowIBError(EIBError("x", -902, 335544344), "m");
    ADD_FAILURE() << "appended through the link";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("FB_ERROR.LOG"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("is a symbolic link"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "precious.txt"), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "FB_ERROR.TXT")) << "the link was replaced";
  EXPECT_NE(testsupport::ReadFile(dir / "FB_ERROR.TXT").find("SQLCODE<-902>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "FB_ERROR.LOG"));
}

// A report that cannot be written on a full disk leaves the earlier FB_ERROR.TXT byte for byte,
// and no file of its own behind.
TEST_F(ErrorsTest, ALogThatCannotBeWrittenLeavesWhatWasThere) {
  // Mounting the small file system needs root, so without it the test is skipped rather than
  // failed.
  testsupport::SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  core::SystemDef.BaseDir = disk.path();
  const std::string earlier = "an earlier report\r\n";
  testsupport::WriteFile(disk / "FB_ERROR.TXT", earlier);
  disk.Fill();
  EXPECT_THROW(fnShowIBError(EIBError("x", -902, 335544344), "m"), EFileError);
  // The earlier report survives byte for byte, so the new report is never written over the old
  // file in place.
  EXPECT_EQ(testsupport::ReadFile(disk / "FB_ERROR.TXT"), earlier);
  // Only the old log and the files whose names start with "filler", which the fill leaves, may
  // remain. Any other name would be a partial file left behind.
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "FB_ERROR.TXT" || name.rfind("filler", 0) == 0) << "left behind: " << name;
  }
}

// The ranges are inclusive: the first spans 58 codes, and all fourteen together sum to 368. Since
// IBErrorTextCount is also 368 and each listed code is found, the table holds no code outside
// these ranges. Codes in the gaps have no entry, and fnIBErrorText gives a single blank for them.
TEST(IBErrorText, TheTableHasItsKeys) {
  EXPECT_EQ(IBErrorTextCount(), 368);
  const std::pair<int32_t, int32_t> ranges[] = {
      {335544321, 335544378}, {335544380, 335544384}, {335544386, 335544386},
      {335544388, 335544397}, {335544403, 335544416}, {335544418, 335544421},
      {335544424, 335544439}, {335544441, 335544447}, {335544450, 335544467},
      {335544469, 335544504}, {335544506, 335544701}, {335544788, 335544788},
      {336330766, 336330766}, {336330817, 336330817}};
  int count = 0;
  for (auto [from, to] : ranges) {
    for (int32_t c = from; c <= to; ++c, ++count) EXPECT_TRUE(HasIBErrorText(c)) << c;
  }
  EXPECT_EQ(count, 368);
  for (int32_t missing : {335544379, 335544385, 335544387, 335544417, 335544468, 335544505}) {
    EXPECT_FALSE(HasIBErrorText(missing)) << missing;
    EXPECT_EQ(fnIBErrorText(missing, -901), " ");
  }
}

// The text depends on the SQLCODE as well as the code. 335544788 has text at -901 but a blank at
// -902, and 336330817 has text at -902 but a blank at -901.
TEST(IBErrorText, TextsAndTheirForm) {
  EXPECT_EQ(fnIBErrorText(335544345, -901),
            Sjis("（NO WAIT トランザクションのロックが衝突しています）"));
  EXPECT_EQ(fnIBErrorText(335544323, -902),
            Sjis("（ファイル<\"\"> は有効なデータベースではありません）"));
  EXPECT_EQ(fnIBErrorText(335544335, -902),
            Sjis("（データベースファイルが破損している可能性があります"));
  EXPECT_EQ(fnIBErrorText(335544405, -902),
            Sjis("（データベースページ<long> でチェックサムエラーが発生しました）"));
  EXPECT_EQ(fnIBErrorText(335544450, 0), " ");
  EXPECT_EQ(fnIBErrorText(335544788, -901),
            Sjis("（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなけれ"
                 "ばなりません。）"));
  EXPECT_EQ(fnIBErrorText(335544788, -902), " ");
  EXPECT_EQ(fnIBErrorText(336330817, -902),
            Sjis("（ディレクトリ名・データーベスに全角文字は使用できません。）"));
  EXPECT_EQ(fnIBErrorText(336330817, -901), " ");
  const std::string open = Sjis("（"), close = Sjis("）");
  // The remaining codes must all be wrapped in full-width brackets at -901. 335544335 is skipped
  // because its text, asserted above, has no closing bracket, and 335544450 is skipped because it
  // is checked on its own.
  for (int32_t c = 335544321; c <= 335544701; ++c) {
    if (!HasIBErrorText(c) || c == 335544335 || c == 335544450) continue;
    std::string t = fnIBErrorText(c, -901);
    EXPECT_EQ(t.rfind(open, 0), 0u) << c;
    EXPECT_EQ(t.substr(t.size() - close.size()), close) << c;
  }
}
