/*
 * Tests how the data module loads the system definitions from the system database into the global
 * core::SystemDef. On a first start it inserts one SYSDEF row and 29 SYSREG rows, and on later
 * starts it reads them back unchanged. A read-only start gives the same definitions but writes
 * nothing, and failures roll everything back. Each test builds the database with the fixture and
 * calls Load, then checks SystemDef and counts the rows by opening the file directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using platform::Sjis;

class SystemDefinitionsTest : public testsupport::DataModuleTest {
 protected:
  std::string SysPath() const { return sysDir + "/VOSKENDEF.FDB"; }
  // Closes DM's own connection before Column opens the file, and returns the single COUNT(*) value
  // as text.
  std::string Count(const std::string& table) {
    DM->IBDatabaseDEF.Close();
    return Column(SysPath(), "SELECT COUNT(*) FROM " + table).at(0);
  }
  std::string SysRegText(const std::string& code) {
    DM->IBDatabaseDEF.Close();
    auto v = Column(SysPath(), "SELECT STEXT FROM SYSREG WHERE SCODE='" + Sjis(code) + "'");
    return v.empty() ? "<none>" : v[0];
  }
  // The && means fnGetSysDef runs only after the connection has succeeded.
  bool Load() { return DM->fnAccDefConnected("", true) && DM->fnGetSysDef(); }
};

TEST_F(SystemDefinitionsTest, FirstStartCreatesTheRowAndTheSettings) {
  CreateSystemDatabase();
  ASSERT_TRUE(Load());
  EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
  EXPECT_EQ(core::SystemDef.SankakuPlus, 1);
  EXPECT_EQ(core::SystemDef.ColHeaderColor, 14408667);
  EXPECT_EQ(core::SystemDef.ClientColor2, 14807295);
  EXPECT_EQ(core::SystemDef.TotalColor, 9357311);
  EXPECT_EQ(core::SystemDef.ActiveColor, 2386943);
  EXPECT_EQ(core::SystemDef.PLineColor2, 30976);
  EXPECT_EQ(core::SystemDef.DicTekAuto, 1);
  EXPECT_EQ(core::SystemDef.DicSwitch, 0);
  EXPECT_EQ(core::SystemDef.DataDir, "");
  EXPECT_EQ(core::SystemDef.SysRegSettings[5].text, Sjis("試　算　表"));
  EXPECT_EQ(core::SystemDef.SysRegSettings[3].integer, 1);
  EXPECT_EQ(core::SystemDef.SysRegSettings[16].integer, 1);
  EXPECT_EQ(Count("SYSDEF"), "1");
  EXPECT_EQ(Count("SYSREG"), "29");
  EXPECT_EQ(SysRegText("元帳最終行残高出力区"), "0");
  EXPECT_EQ(SysRegText("定形A4販売費タイトル"), Sjis("販売費・一般管理費"));
  EXPECT_TRUE(dialogs.shown.empty());

  // A second start finds everything and inserts nothing.
  fixture::FixtureDb::Open(SysPath())->Exec("UPDATE SYSREG SET STEXT='3' WHERE SCODE='" +
                                            Sjis("試算表集計出力区分") + "'");
  // The stored '3' comes back as SysRegSettings[1].integer, so an existing row is not reset to its
  // default, and the row counts stay at 1 and 29.
  ASSERT_TRUE(Load());
  EXPECT_EQ(core::SystemDef.SysRegSettings[1].integer, 3) << "a present setting is read unchanged";
  EXPECT_EQ(Count("SYSDEF"), "1");
  EXPECT_EQ(Count("SYSREG"), "29");
}

// A first start that writes nothing holds the definitions a writing first start reads back
// from the rows it makes, and leaves the tables empty; at once and statement by statement.
TEST_F(SystemDefinitionsTest, AFirstStartThatWritesNothingHoldsWhatTheWrittenRowsGive) {
  // Each pass deletes and recreates the file, so both reading modes start from an empty database.
  for (const TDM::Reading reading : {TDM::Reading::StatementByStatement, TDM::Reading::AtOnce}) {
    SCOPED_TRACE(reading == TDM::Reading::AtOnce ? "at once" : "statement by statement");
    std::filesystem::remove(SysPath());
    CreateSystemDatabase();
    DM->ReadAtOnce = reading;
    DM->ReadOnly = true;
    // If the read left SystemDef untouched, the check below would see 77 instead of 1.
    core::SystemDef.SankakuPlus = 77;  // what the read must replace
    ASSERT_TRUE(Load());
    const core::TSystemDef readOnly = core::SystemDef;
    EXPECT_EQ(Count("SYSDEF"), "0");
    EXPECT_EQ(Count("SYSREG"), "0");
    DM->ReadOnly = false;
    ASSERT_TRUE(Load());
    EXPECT_EQ(Count("SYSDEF"), "1");
    EXPECT_TRUE(readOnly == core::SystemDef);
    EXPECT_EQ(readOnly.SankakuPlus, 1);
    EXPECT_EQ(readOnly.SysRegSettings[5].text, Sjis("試　算　表"));
    EXPECT_TRUE(dialogs.shown.empty());
    DM->IBDatabaseDEF.Close();
  }
}

TEST_F(SystemDefinitionsTest, Reserve4BitSevenGivesTheLedgerSettingsDefault) {
  // 64 has the 0x40 bit set and gives "1", 63 has every lower bit but not 0x40 and gives "0", and
  // 192 (128+64) gives "1", so only that bit decides.
  for (auto [reserve4, expected] : {std::pair{64, "1"}, std::pair{63, "0"}, std::pair{192, "1"}}) {
    auto sys = CreateSystemDatabase();
    sys->Insert("SYSDEF", fixture::Row{{"OPCODE", int64_t(100009999)},
                                       {"Reserve4", int64_t(reserve4)},
                                       {"DataDir", std::string("/srv/corvant/0009")}});
    // Releases the fixture's handle on the file before Load opens it.
    sys.reset();
    ASSERT_TRUE(Load());
    EXPECT_EQ(core::SystemDef.Reserve4, reserve4);
    EXPECT_EQ(core::SystemDef.DataDir, "/srv/corvant/0009");
    EXPECT_EQ(SysRegText("元帳最終行残高出力区"), expected) << reserve4;
    // A new TDM and a deleted file make the next pass start like a first start.
    DM = std::make_unique<TDM>();
    std::filesystem::remove(SysPath());
  }
}

TEST_F(SystemDefinitionsTest, SystemIniEntriesAreHeld) {
  auto sys = CreateSystemDatabase();
  // Entry 10 carries CRLF-separated KEY=value lines, and the lower-case "tel" key still fills
  // IniTel, while entry 20 supplies Ini20Reserve1.
  sys->Insert(
      "SYSTEMINI",
      std::vector<fixture::Row>{
          {{"REC", int64_t(10)},
           {"RESERVE1", int64_t(3)},
           {"RESERVE2", int64_t(4)},
           {"SSTR",
            Sjis("NAME=山田会計事務所\r\nJYUSHO=東京都千代田区神田1-2-3\r\ntel=03-1234-5678")}},
          {{"REC", int64_t(20)}, {"RESERVE1", int64_t(8)}},
      });
  sys.reset();
  ASSERT_TRUE(Load());
  EXPECT_EQ(core::SystemDef.IniName, Sjis("山田会計事務所"));
  EXPECT_EQ(core::SystemDef.IniJyusho, Sjis("東京都千代田区神田1-2-3"));
  EXPECT_EQ(core::SystemDef.IniTel, "03-1234-5678");
  EXPECT_EQ(core::SystemDef.Ini10Reserve1, 3);
  EXPECT_EQ(core::SystemDef.Ini10Reserve2, 4);
  EXPECT_EQ(core::SystemDef.Ini20Reserve1, 8);

  // There is no row for REC 30, yet GetSysIni still returns true, clearing RESERVE3 to 0 and
  // keeping REC.
  TSystemIniRec rec;
  rec.REC = 30;
  rec.RESERVE3 = 9;
  EXPECT_TRUE(DM->GetSysIni(rec)) << "a missing entry is no failure";
  EXPECT_EQ(rec.RESERVE3, 0);
  EXPECT_EQ(rec.REC, 30);
}

TEST_F(SystemDefinitionsTest, WithoutEntry10TheHeldTextsAreEmpty) {
  CreateSystemDatabase();
  // Presetting "old" shows that a load without entry 10 clears the held text.
  core::SystemDef.IniName = "old";
  ASSERT_TRUE(Load());
  EXPECT_EQ(core::SystemDef.IniName, "");
  EXPECT_EQ(core::SystemDef.Ini20Reserve1, 0);
}

TEST_F(SystemDefinitionsTest, SystemIniWithoutSstrRollsBackEverything) {
  // SYSTEMINI is read after the default rows are inserted, so this failure must also undo those
  // inserts and must show no dialog.
  CreateSystemDatabase()->Exec("ALTER TABLE SYSTEMINI DROP SSTR");
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  EXPECT_FALSE(DM->fnGetSysDef());
  EXPECT_TRUE(dialogs.shown.empty()) << "a database error is dropped";
  EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
  EXPECT_EQ(Count("SYSDEF"), "0") << "the default row was rolled back";
  EXPECT_EQ(Count("SYSREG"), "0");
}

TEST_F(SystemDefinitionsTest, MissingSysdefColumnIsShownAndRolledBack) {
  // The missing column gives exactly one dialog, which has the fixed heading followed by details
  // naming HojWait.
  CreateSystemDatabase()->Exec("ALTER TABLE SYSDEF DROP HojWait");
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  EXPECT_FALSE(DM->fnGetSysDef());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const std::string head =
      Sjis("システム情報の取得に失敗しました。\rアプリケーションを終了します。\r\r[詳細情報]\r");
  EXPECT_EQ(dialogs.shown[0].text.substr(0, head.size()), head);
  EXPECT_NE(dialogs.shown[0].text.find("HojWait"), std::string::npos);
  EXPECT_EQ(Count("SYSDEF"), "0");
}
