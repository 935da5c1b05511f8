// The accounting information read in a few statements gives what the statement-by-statement
// reading gives: the record, the result, the boxes, the ACCREG rows written and the state of
// the transaction, dataset by dataset, including every dataset that has to be read statement by
// statement after all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "data/IBError.h"
#include "fixture/Dataset.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using platform::Sjis;

namespace {

// Describes one dataset set-up: the statements run after the fixture fill, the columns left out,
// whether TUSIN_ID exists, and the data and code types written by the fixture. atOnce is what
// AccInfoReadAtOnce must report after the at-once read.
struct Variant {
  const char* name;
  bool atOnce;                   // read at once, or statement by statement after all
  std::vector<std::string> sql;  // CP932 once through Sjis
  // These column names are left out both when the dataset is created and when it is filled.
  std::vector<std::string> omit = {};
  bool tusin = true;
  int datatype = 1, codetype = 1;
};

// Builds one ACCREG insert with each value quoted as it comes out of Sjis, so no value may hold a
// quote.
std::string AccReg(const char* group, const char* code, const char* type, const char* text) {
  return "INSERT INTO ACCREG (AGROUP,ACODE,ATYPE,ATEXT) VALUES ('" + Sjis(group) + "','" +
         Sjis(code) + "','" + Sjis(type) + "','" + Sjis(text) + "')";
}

// The tests below pick entries by position, 1 for the stored settings and 19 for the missing
// ACCDEF1 row, so new variants go at the end.
const Variant kVariants[] = {
    {"a whole dataset, every setting missing", true, {}},
    {"some settings stored",
     true,
     {AccReg("基本設定", "合算データ数", "整数", "3"),
      AccReg("基本設定", "データパスワード", "文字", "　pw "),
      AccReg("基本設定", "印刷用期間（期首）", "日付", "2023/04/01"),
      "INSERT INTO TUSIN_ID (REC,HOLDER,PASWORD) VALUES (1,'h1','p1')",
      "INSERT INTO TUSIN_ID (REC,HOLDER,PASWORD) VALUES (2,'h2','p2')"}},
    {"an individual's real estate", true, {}, {}, true, 2, 2},
    {"a medical corporation", true, {}, {}, true, 3, 1},
    {"without TUSIN_ID", true, {}, {}, false},
    {"optional columns missing", true, {}, {"KESSAN_KIKAN", "WEB_HOLDER", "KURIKOSI2"}},
    {"no account for a system name",
     true,
     {"DELETE FROM ACCDEF2 WHERE KNAME='" + Sjis("諸口") + "'"}},
    {"a blank unknown-account code", true, {"UPDATE ACCDEF1 SET FUMEI_KCODE=' '"}},
    {"no version row", true, {"DELETE FROM ACCVERSION"}},
    {"several versions",
     true,
     {"INSERT INTO ACCVERSION VALUES (7,1,2)", "INSERT INTO ACCVERSION VALUES (5,9,9)"}},
    {"a setting stored twice",
     false,
     {AccReg("基本設定", "科目コード桁数", "整数", "4"),
      AccReg("基本設定", "科目コード桁数", "整数", "5")}},
    {"a setting that is not a number", true, {AccReg("基本設定", "補助コード桁数", "整数", "x")}},
    {"a date setting that is not a date",
     true,
     {AccReg("基本設定", "印刷用期間（期末）", "日付", "2023/13/45")}},
    {"the one setting whose failure is swallowed",
     true,
     {AccReg("基本設定", "合算データ区分", "整数", "x")}},
    {"two rows of TUSIN_ID row 1",
     false,
     {"INSERT INTO TUSIN_ID (REC,HOLDER,PASWORD) VALUES (1,'a','b')",
      "INSERT INTO TUSIN_ID (REC,HOLDER,PASWORD) VALUES (1,'c','d')"}},
    {"a totals group twice",
     false,
     {"INSERT INTO ACCTOTALNAME VALUES ('5580','" + Sjis("二番目") + "')"}},
    {"without ACCTOTALNAME", false, {"DROP TABLE ACCTOTALNAME"}},
    {"a system name twice", false, {"INSERT INTO ACCDEF2 VALUES ('" + Sjis("現金") + "','1140')"}},
    {"two ACCDEF1 rows", false, {"INSERT INTO ACCDEF1 SELECT * FROM ACCDEF1"}},
    {"no ACCDEF1 row", false, {"DELETE FROM ACCDEF1"}},
    {"a required column missing", false, {}, {"GENKA_USE"}},
    {"an unsupported data type", false, {"UPDATE ACCDEF1 SET DATATYPE=4"}},
    {"without ACCREG", false, {"DROP TABLE ACCREG"}},
};

// Holds everything one read leaves behind; both reads of a variant must give equal Outcomes, field
// by field.
struct Outcome {
  bool result = false;
  bool atOnce = false;
  TACCINF info;
  std::vector<std::string> boxes;
  std::vector<std::string> accreg;
  bool inTransaction = true;
};

}  // namespace

class AccInfoAtOnceTest : public testsupport::DataModuleTest {
 protected:
  // When this is set, Read gives each freshly built folder to the server and attaches in server
  // mode.
  bool server = false;

  // The dataset of the variant in a folder of its own, read one way.
  Outcome Read(const Variant& v, const std::string& folder, bool atOnce) {
    // Built on the embedded engine; the server's user then gets the files.
    core::ConnectMode = core::kConnectLocal;
    {
      // The dataset is built inside its own block, so the fixture's handle is gone before the
      // folder is given away and before the data module attaches.
      auto db = CreateDataset(folder, {}, v.omit, v.tusin);
      fixture::DatasetInfo info;
      info.enttext = Sjis("試験商店");
      info.datatype = v.datatype;
      info.codetype = v.codetype;
      fixture::FillDataset(*db, info, v.omit);
      // These run after the fill, so the variant's statements change the fixture's rows.
      for (const std::string& sql : v.sql) db->Exec(sql);
    }
    if (server) {
      testsupport::GiveFolderToServer(folder);
      core::ConnectMode = core::kConnectServer;
    }
    Outcome o;
    // What the dataset read before left: the fields a read leaves alone keep it.
    AccInfo = TACCINF();
    // The fields are seeded so that both reads must agree on which of them they overwrite and
    // which they keep.
    AccInfo.AccHolders[3] = "kept";
    AccInfo.SHOUGOU = "previous";
    AccInfo.AccVerMajor = 9;
    dialogs.shown.clear();
    EXPECT_TRUE(DM->fnAccDatConnected("", folder));
    DM->ReadAtOnce = atOnce ? TDM::Reading::AtOnce : TDM::Reading::StatementByStatement;
    o.result = DM->fnGetAccInfo();
    // Records whether the at-once path really ran or fell back to reading statement by statement.
    o.atOnce = DM->AccInfoReadAtOnce;
    o.info = AccInfo;
    o.inTransaction = DM->IBTransactionDAT.InTransaction();
    for (const auto& box : dialogs.shown) o.boxes.push_back(box.caption + "|" + box.text);
    // The rows are taken after the read, so they show the settings rows the read created.
    o.accreg = AccRegRows();
    DM->IBDatabaseDAT.Close();
    return o;
  }

  // ACCREG's rows in the order they are stored, through the data module's connection.
  std::vector<std::string> AccRegRows() {
    std::vector<std::string> rows;
    TIBQuery q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
    try {
      q.SetSQL("SELECT AGROUP, ACODE, ATYPE, ATEXT FROM ACCREG");
      for (q.Open(); !q.Eof(); q.Next()) {
        rows.push_back(q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" +
                       q.Fields(2).AsString() + "|" +
                       (q.Fields(3).IsNull() ? "<null>" : q.Fields(3).AsString()));
      }
      q.Close();
      // Ends the transaction the query ran in.
      DM->IBTransactionDAT.Rollback();
    } catch (const EIBError&) {
      // The variant that drops ACCREG makes the query fail; a marker row lets both reads still
      // compare equal.
      rows = {"<no ACCREG>"};
    }
    return rows;
  }

  // Builds the variant twice, in folders ending in s and f, so each read starts from an untouched
  // dataset rather than one the other read has written ACCREG rows into.
  void ExpectSame(const Variant& v) {
    SCOPED_TRACE(v.name);
    const std::string base = dir / ("v" + std::to_string(++datasets_));
    const Outcome slow = Read(v, base + "s", false);
    const Outcome fast = Read(v, base + "f", true);
    EXPECT_FALSE(slow.atOnce);
    EXPECT_EQ(fast.atOnce, v.atOnce);
    EXPECT_EQ(fast.result, slow.result);
    // The arrays are compared again on their own, so a mismatch names the field.
    EXPECT_TRUE(fast.info == slow.info);
    EXPECT_EQ(fast.info.SysKCode, slow.info.SysKCode);
    EXPECT_EQ(fast.info.AccHolders, slow.info.AccHolders);
    EXPECT_EQ(fast.info.DataPassword, slow.info.DataPassword);
    EXPECT_EQ(fast.boxes, slow.boxes);
    EXPECT_EQ(fast.accreg, slow.accreg);
    EXPECT_EQ(fast.inTransaction, slow.inTransaction);
  }

 private:
  // Counts the variants so that every call to ExpectSame gets fresh folders.
  int datasets_ = 0;
};

TEST_F(AccInfoAtOnceTest, GivesWhatTheStatementsGiveOnTheEmbeddedEngine) {
  for (const Variant& v : kVariants) ExpectSame(v);
  // The variants do show what they are meant to.
  const Outcome stored = Read(kVariants[1], dir / "check1", true);
  EXPECT_EQ(stored.info.DataPassword, "pw");
  EXPECT_EQ(stored.info.AccHolders[1], "h1");
  // TUSIN_ID gets rows 1 and 2 only, so the holder seeded in slot 3 survives.
  EXPECT_EQ(stored.info.AccHolders[3], "kept");
  EXPECT_EQ(stored.info.GassanCount, 3);
  // The read creates every missing setting, which gives 13 rows.
  EXPECT_EQ(stored.accreg.size(), 13u);
  // Index 19 is the variant that deletes the ACCDEF1 row.
  EXPECT_FALSE(Read(kVariants[19], dir / "check2", true).result) << "no ACCDEF1 row";
}

// After one at-once read has created the settings, a second read still goes at once and adds no
// ACCREG rows.
TEST_F(AccInfoAtOnceTest, SecondReadOfADatasetWritesNothing) {
  const std::string folder = dir / "again";
  Read(kVariants[0], folder, true);
  ASSERT_TRUE(DM->fnAccDatConnected("", folder));
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_TRUE(DM->AccInfoReadAtOnce);
  EXPECT_EQ(AccRegRows().size(), 13u);
}

TEST_F(AccInfoAtOnceTest, GivesWhatTheStatementsGiveThroughTheServer) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on localhost:3050";
  // Opens the temporary folder to every account so the server's user can reach the datasets in it.
  chmod(dir.path().c_str(), 0777);
  core::SystemDef.HostName = "localhost";
  server = true;
  for (const Variant& v : kVariants) ExpectSame(v);
  // rfind at position 0 tests that the name starts with "localhost:", which shows the reads really
  // went through the server.
  EXPECT_EQ(DM->IBDatabaseDAT.DatabaseName.rfind("localhost:", 0), 0u);
}
