// The system definitions read with one block give what the statement-by-statement reading
// gives: the definitions, the result, the boxes, the rows written and the transaction's state,
// including every system database that has to be read statement by statement after all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/IBError.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using platform::Sjis;

namespace {

// A system database built by running sql, and whether the one-block read is expected to be kept
// (atOnce) or to give way to the statement-by-statement reading.
struct Variant {
  const char* name;
  bool atOnce;                   // read at once, or statement by statement after all
  std::vector<std::string> sql;  // run on the new system database
};

// Converts the code, type and text to CP932 and pastes them between single quotes as an INSERT
// into SYSREG.
std::string SysReg(int opcode, const char* code, const char* type, const char* text) {
  return "INSERT INTO SYSREG (OPCODE,SCODE,STYPE,STEXT) VALUES (" + std::to_string(opcode) + ",'" +
         Sjis(code) + "','" + Sjis(type) + "','" + Sjis(text) + "')";
}

// The SYSDEF row for OPCODE 100009999. Its Reserve4 of 64 makes setting 0 default to 1 when that
// setting is missing.
const std::string kRow =
    "INSERT INTO SYSDEF (OPCODE,DataDir,Reserve4,MFLeft) VALUES (100009999,'/srv/d',64,7)";
// SYSTEMINI entry 10, whose SSTR holds two lines joined by CR LF. The NAME= line is read into
// IniName and tel=03 into IniTel.
const std::string kIni10 =
    "INSERT INTO SYSTEMINI (REC,RESERVE1,RESERVE2,SSTR) VALUES (10,3,4,'NAME=" +
    Sjis("山田会計事務所") + "'||ASCII_CHAR(13)||ASCII_CHAR(10)||'tel=03')";

// The first five variants keep the single block. The last six, where the row is missing, a setting
// is stored twice, the text is too long, or a column or table is missing, must fall back to
// statements.
const Variant kVariants[] = {
    {"the operator's row and settings present",
     true,
     {kRow, kIni10, "INSERT INTO SYSTEMINI (REC,RESERVE1) VALUES (20,8)",
      SysReg(100009999, "試算表集計出力区分", "整数", "3"),
      SysReg(100009999, "試算表タイトル", "文字", "TB"),
      SysReg(100009999, "データ破損チェック区", "整数", "0")}},
    {"settings missing, one of them defaulting by Reserve4", true, {kRow}},
    {"entry 10 twice counts as none", true, {kRow, kIni10, kIni10}},
    {"a setting that is not a number",
     true,
     {kRow, SysReg(100009999, "試算表ＢＳ改ページ区", "整数", "x")}},
    {"a setting of another operator only",
     true,
     {kRow, SysReg(100009998, "試算表タイトル", "文字", "other")}},
    {"no SYSDEF row yet", false, {}},
    {"a setting stored twice",
     false,
     {kRow, SysReg(100009999, "試算表タイトル", "文字", "a"),
      SysReg(100009999, "試算表タイトル", "文字", "b")}},
    {"an entry text longer than the block takes",
     false,
     {kRow, "INSERT INTO SYSTEMINI (REC,SSTR) VALUES (10,'NAME=x'||LPAD('',9000,'y'))"}},
    {"SYSTEMINI without SSTR", false, {kRow, "ALTER TABLE SYSTEMINI DROP SSTR"}},
    {"SYSDEF without a column", false, {kRow, "ALTER TABLE SYSDEF DROP HojWait"}},
    {"without SYSREG", false, {kRow, "DROP TABLE SYSREG"}},
};

struct Outcome {
  bool result = false;
  bool atOnce = false;
  core::TSystemDef def;
  std::vector<std::string> boxes;
  std::vector<std::string> rows;
  // Starts true so that a reading which never gets this far does not pass for one that committed.
  bool inTransaction = true;
};

}  // namespace

class SysDefAtOnceTest : public testsupport::DataModuleTest {
 protected:
  bool server = false;
  int databases = 0;

  // Every call builds a new folder (sys1, sys2, …), always creating it locally and handing it to
  // the server when server is set. It restores SystemDef after copying it, so both readings start
  // from the same "before" values that show whether the read overwrote them.
  Outcome Read(const Variant& v, bool atOnce) {
    const std::string folder = dir / ("sys" + std::to_string(++databases));
    core::ConnectMode = core::kConnectLocal;
    {
      auto db = fixture::CreateSystemDatabase(folder);
      for (const std::string& sql : v.sql) db->Exec(sql);
    }
    if (server) {
      testsupport::GiveFolderToServer(folder);
      core::ConnectMode = core::kConnectServer;
    }
    core::SystemDef.SysDbDir = folder;
    core::SystemDef.IniName = "before";
    core::SystemDef.SysRegSettings[5].text = "before";
    const core::TSystemDef before = core::SystemDef;
    Outcome o;
    dialogs.shown.clear();
    // A new data module for each reading, so nothing from the previous reading carries over.
    DM = std::make_unique<TDM>();
    EXPECT_TRUE(DM->fnAccDefConnected("", true));
    DM->ReadAtOnce = atOnce ? TDM::Reading::AtOnce : TDM::Reading::StatementByStatement;
    o.result = DM->fnGetSysDef();
    o.atOnce = DM->SysDefReadAtOnce;
    o.def = core::SystemDef;
    o.def.SysDbDir.clear();  // a folder of its own for each reading
    core::SystemDef = before;
    // Taken before Rows, which rolls the transaction back.
    o.inTransaction = DM->IBTransactionDEF.InTransaction();
    for (const auto& box : dialogs.shown) o.boxes.push_back(box.caption + "|" + box.text);
    // Rows left in SYSREG and SYSDEF after the reading, to compare what each reading wrote.
    o.rows = Rows("SELECT OPCODE || '|' || SCODE || '|' || STYPE || '|' || STEXT FROM SYSREG");
    for (const std::string& r : Rows("SELECT OPCODE || '|' || DataDir || '|' || SankakuPlus || '|' "
                                     "|| ColHeaderColor FROM SYSDEF")) {
      o.rows.push_back(r);
    }
    DM->IBDatabaseDEF.Close();
    return o;
  }

  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    TIBQuery q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
    try {
      q.SetSQL(sql);
      for (q.Open(); !q.Eof(); q.Next()) rows.push_back(q.Fields(0).AsString());
      q.Close();
      DM->IBTransactionDEF.Rollback();
    } catch (const EIBError&) {
      rows = {"<none>"};
    }
    return rows;
  }

  // The statement-by-statement reading goes first and the one-block reading second, each on its
  // own database. Everything they leave must match.
  void ExpectSame(const Variant& v) {
    SCOPED_TRACE(v.name);
    const Outcome slow = Read(v, false);
    const Outcome fast = Read(v, true);
    EXPECT_FALSE(slow.atOnce);
    EXPECT_EQ(fast.atOnce, v.atOnce);
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_TRUE(fast.def == slow.def);
    EXPECT_EQ(fast.def.IniName, slow.def.IniName);
    EXPECT_EQ(fast.boxes, slow.boxes);
    EXPECT_EQ(fast.rows, slow.rows);
    EXPECT_EQ(fast.inTransaction, slow.inTransaction);
  }
};

TEST_F(SysDefAtOnceTest, GivesWhatTheStatementsGiveOnTheEmbeddedEngine) {
  for (const Variant& v : kVariants) ExpectSame(v);
  // The first variant is read again to check actual values: 29 settings plus the SYSDEF row make
  // 30 rows.
  const Outcome present = Read(kVariants[0], true);
  EXPECT_EQ(present.def.IniName, Sjis("山田会計事務所"));
  EXPECT_EQ(present.def.IniTel, "03");
  EXPECT_EQ(present.def.Ini20Reserve1, 8);
  EXPECT_EQ(present.def.MFLeft, 7);
  EXPECT_EQ(present.def.SysRegSettings[1].integer, 3);
  EXPECT_EQ(present.def.SysRegSettings[16].integer, 0);
  EXPECT_EQ(present.rows.size(), 30u) << "29 settings and the row";
  const Outcome missing = Read(kVariants[1], true);
  EXPECT_EQ(missing.def.SysRegSettings[0].integer, 1) << "Reserve4 has bit 64";
}

TEST_F(SysDefAtOnceTest, GivesWhatTheStatementsGiveThroughTheServer) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on localhost:3050";
  // The folder is opened to all users so that the server's user can reach the databases created
  // under it.
  chmod(dir.path().c_str(), 0777);
  core::SystemDef.HostName = "localhost";
  server = true;
  for (const Variant& v : kVariants) ExpectSame(v);
}
