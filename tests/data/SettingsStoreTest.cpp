/*
 * Checks both ways of converting between a stored setting text and a typed TRegValue, then the
 * data module's SYSREG reads and writes (funcGetSysRegCur, funcPutSysRegCur) and the ACCREG read
 * funcGetAccReg against fixture databases. SettingsStoreTest creates the system database, drops
 * the fixture's handle and connects the module's DEF connection before each test. A test that
 * inspects stored rows first closes the module's connection and then queries the file through a
 * separate connection (Column, CountRows). SYSREG failures are swallowed and the caller's value
 * kept, while ACCREG failures are rolled back and rethrown as EIBError.
 */
#include <gtest/gtest.h>

#include "data/DataModule.h"
#include "data/IBError.h"
#include "data/RegValue.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using platform::EncodeDate;
using platform::Sjis;

// An empty text read as text comes out as one blank. "abc", "" and "99999999999" (beyond int32)
// all give integer 0. A type name that is not recognised gives kind Text with the text "Data Type
// Error".
TEST(RegValue, TextToValueByTheCallersTypeName) {
  struct Case {
    std::string text, type;
    // UpperCaseOnly accepts only "TRUE", while AnyCase also accepts "true". An empty text is false
    // under either rule.
    BooleanRule rule;
    TRegValue::Kind kind;
    std::string asText;
    int32_t integer;
    bool boolean;
  } cases[] = {
      {"", TypeText(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Text, " ", 0, false},
      {"abc", TypeText(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Text, "abc", 0, false},
      {"TRUE", TypeBoolean(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Boolean, "", 0, true},
      {"true", TypeBoolean(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Boolean, "", 0, false},
      {"true", TypeBoolean(), BooleanRule::AnyCase, TRegValue::Kind::Boolean, "", 0, true},
      {"", TypeBoolean(), BooleanRule::AnyCase, TRegValue::Kind::Boolean, "", 0, false},
      {"12", TypeInteger(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Integer, "", 12, false},
      {"-7", TypeInteger(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Integer, "", -7, false},
      {"abc", TypeInteger(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Integer, "", 0, false},
      {"", TypeInteger(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Integer, "", 0, false},
      {"99999999999", TypeInteger(), BooleanRule::UpperCaseOnly, TRegValue::Kind::Integer, "", 0,
       false},
      {"1", Sjis("数値"), BooleanRule::UpperCaseOnly, TRegValue::Kind::Text, "Data Type Error", 0,
       false},
  };
  for (const Case& c : cases) {
    TRegValue v = RegValueFromText(c.text, c.type, c.rule);
    EXPECT_EQ(v.kind, c.kind) << c.text;
    EXPECT_EQ(v.text, c.asText) << c.text;
    EXPECT_EQ(v.integer, c.integer) << c.text;
    EXPECT_EQ(v.boolean, c.boolean) << c.text;
  }
  // Dates are read as year/month/day. "0" and a day that does not exist, such as 29 February 2023
  // (not a leap year), both give date 0.0.
  EXPECT_EQ(RegValueFromText("2024/3/5", TypeDate(), BooleanRule::AnyCase).date,
            EncodeDate(2024, 3, 5));
  EXPECT_EQ(RegValueFromText("0", TypeDate(), BooleanRule::AnyCase).date, 0.0);
  EXPECT_EQ(RegValueFromText("2023/02/29", TypeDate(), BooleanRule::AnyCase).date, 0.0);
  // Currency is held in units of 1/10000, so 1234.5 becomes 1234.5 × 10000 = 12345000 units. Text
  // that does not parse ("x") gives 0.
  EXPECT_EQ(RegValueFromText("1234.5", TypeCurrency(), BooleanRule::AnyCase).currency.units,
            12345000);
  EXPECT_EQ(RegValueFromText("x", TypeCurrency(), BooleanRule::AnyCase).currency.units, 0);
}

// The return value says whether text was set. Date 0 gives an empty text. Currency drops trailing
// zeros: 12345000 units give "1234.5" and 1000000 give "100". An unknown type ("other") returns
// false and leaves the text empty.
TEST(RegValue, ValueToText) {
  struct Case {
    TRegValue value;
    std::string type;
    bool set;
    std::string text;
  } cases[] = {
      {TRegValue::OfBoolean(true), TypeBoolean(), true, "TRUE"},
      {TRegValue::OfBoolean(false), TypeBoolean(), true, "FALSE"},
      {TRegValue::OfDate(EncodeDate(2024, 3, 5)), TypeDate(), true, "2024/03/05"},
      {TRegValue::OfDate(0), TypeDate(), true, ""},
      {TRegValue::OfInteger(-42), TypeInteger(), true, "-42"},
      {TRegValue::OfCurrency(platform::TCurrency::FromUnits(12345000)), TypeCurrency(), true,
       "1234.5"},
      {TRegValue::OfCurrency(platform::TCurrency::FromUnits(1000000)), TypeCurrency(), true, "100"},
      {TRegValue::OfText(Sjis("資産の部")), TypeText(), true, Sjis("資産の部")},
      {TRegValue::OfText("x"), "other", false, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(RegTextFromValue(c.value, c.type, text), c.set) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

class SettingsStoreTest : public testsupport::DataModuleTest {
 protected:
  std::unique_ptr<fixture::FixtureDb> sys;
  void SetUp() override {
    DataModuleTest::SetUp();
    sys = CreateSystemDatabase();
    // The fixture's own handle on the new database is released before the module attaches to it.
    sys.reset();
    ASSERT_TRUE(DM->fnAccDefConnected("", true));
  }
  std::string SysPath() const { return sysDir + "/VOSKENDEF.FDB"; }
  // The code is pasted between single quotes in the SQL, so the codes passed here contain no
  // quote.
  std::vector<std::string> SysReg(const std::string& column, const std::string& code) {
    return Column(SysPath(), "SELECT " + column + " FROM SYSREG WHERE SCODE='" + code + "'");
  }
};

// The first read of a missing code inserts a row with the caller's type, the default text and
// OPCODE 100009999, and commits. Once the stored text is changed to 7, a second read returns 7 and
// leaves a single row.
TEST_F(SettingsStoreTest, FirstReadInsertsTheDefaultAndLaterReadsTheStoredText) {
  const std::string code = Sjis("試算表ＢＳ改ページ区");
  TRegValue v;
  DM->funcGetSysRegCur(code, TypeInteger(), "1", v);
  EXPECT_EQ(v.integer, 1);
  EXPECT_FALSE(DM->IBTransactionDEF.InTransaction()) << "the transaction it started is committed";
  DM->IBDatabaseDEF.Close();
  EXPECT_EQ(SysReg("STYPE", code), std::vector<std::string>{TypeInteger()});
  EXPECT_EQ(SysReg("STEXT", code), std::vector<std::string>{"1"});
  EXPECT_EQ(SysReg("OPCODE", code), std::vector<std::string>{"100009999"});

  // The UPDATE has no WHERE and changes every row; only the one inserted above exists.
  fixture::FixtureDb::Open(SysPath())->Exec("UPDATE SYSREG SET STEXT='7'");
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  DM->funcGetSysRegCur(code, TypeInteger(), "1", v);
  EXPECT_EQ(v.integer, 7);
  DM->IBDatabaseDEF.Close();
  EXPECT_EQ(SysReg("STEXT", code).size(), 1u) << "no second row";
}

// The rows are inserted with no STYPE, so each read goes by the type the caller passes. An empty
// text reads as one blank, "true" is false under SYSREG's upper-case rule, "abc" read as an
// integer is 0, and NULL reads as a blank.
TEST_F(SettingsStoreTest, StoredTextsReadByType) {
  DM->IBDatabaseDEF.Close();
  fixture::FixtureDb::Open(SysPath())->Insert(
      "SYSREG",
      std::vector<fixture::Row>{
          {{"OPCODE", int64_t(100009999)}, {"SCODE", std::string("E")}, {"STEXT", std::string("")}},
          {{"OPCODE", int64_t(100009999)},
           {"SCODE", std::string("B")},
           {"STEXT", std::string("true")}},
          {{"OPCODE", int64_t(100009999)},
           {"SCODE", std::string("I")},
           {"STEXT", std::string("abc")}},
          {{"OPCODE", int64_t(100009999)},
           {"SCODE", std::string("N")},
           {"STEXT", fixture::Value()}},
      });
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  TRegValue v;
  DM->funcGetSysRegCur("E", TypeText(), "x", v);
  EXPECT_EQ(v.text, " ") << "an empty text reads as one blank";
  DM->funcGetSysRegCur("B", TypeBoolean(), "FALSE", v);
  EXPECT_FALSE(v.boolean) << "SYSREG takes only upper-case TRUE";
  DM->funcGetSysRegCur("I", TypeInteger(), "0", v);
  EXPECT_EQ(v.integer, 0);
  DM->funcGetSysRegCur("N", TypeText(), "x", v);
  EXPECT_EQ(v.text, " ") << "NULL reads as empty, then as one blank";
}

TEST_F(SettingsStoreTest, DatesAndUnknownTypes) {
  // The value starts at 123, so the check below shows that the missing setting's default "0"
  // overwrote it with date 0.0.
  TRegValue v = TRegValue::OfDate(123);
  DM->funcGetSysRegCur("D", TypeDate(), "0", v);
  EXPECT_EQ(v.date, 0.0);
  DM->funcPutSysRegCur("D", TypeDate(), TRegValue::OfDate(EncodeDate(2024, 3, 5)));
  DM->funcGetSysRegCur("D", TypeDate(), "0", v);
  EXPECT_EQ(v.date, EncodeDate(2024, 3, 5));
  // Storing date 0 writes an empty text, which is checked after the connection is closed.
  DM->funcPutSysRegCur("D", TypeDate(), TRegValue::OfDate(0));

  // With a type name that is not recognised, the read still inserts its row and yields "Data Type
  // Error", and the later put writes NULL into STEXT.
  DM->funcGetSysRegCur("X", Sjis("数値"), "5", v);
  EXPECT_EQ(v.text, "Data Type Error");
  DM->funcPutSysRegCur("X", Sjis("数値"), TRegValue::OfInteger(9));
  DM->IBDatabaseDEF.Close();
  EXPECT_EQ(SysReg("STEXT", "D"), std::vector<std::string>{""}) << "date 0 stores an empty text";
  EXPECT_EQ(SysReg("STYPE", "X"), std::vector<std::string>{Sjis("数値")}) << "row still inserted";
  EXPECT_EQ(Column(SysPath(), "SELECT COUNT(*) FROM SYSREG WHERE SCODE='X' AND STEXT IS NULL"),
            std::vector<std::string>{"1"})
      << "an unknown type writes NULL";
}

// A put on a code that has no row inserts nothing and shows no dialog; the table stays empty.
TEST_F(SettingsStoreTest, UpdateOfAMissingRowChangesNothing) {
  DM->funcPutSysRegCur("NONE", TypeInteger(), TRegValue::OfInteger(3));
  EXPECT_TRUE(dialogs.shown.empty());
  DM->IBDatabaseDEF.Close();
  EXPECT_EQ(Column(SysPath(), "SELECT COUNT(*) FROM SYSREG"), std::vector<std::string>{"0"});
}

// With a transaction already started by the caller, the read inserts its default without
// committing. The caller's rollback removes that row, so the next read inserts again and returns
// its own default, 5.
TEST_F(SettingsStoreTest, AnActiveTransactionIsLeftToItsOwner) {
  DM->IBTransactionDEF.StartTransaction();
  TRegValue v;
  DM->funcGetSysRegCur("K", TypeInteger(), "4", v);
  EXPECT_TRUE(DM->IBTransactionDEF.InTransaction());
  DM->IBTransactionDEF.Rollback();
  DM->funcGetSysRegCur("K", TypeInteger(), "5", v);
  EXPECT_EQ(v.integer, 5) << "the first insert was rolled back with its owner's transaction";
}

// With SYSREG dropped, the read keeps the caller's 77, shows no box and rolls back. The put fails
// just as quietly.
TEST_F(SettingsStoreTest, SysRegErrorsAreSwallowedAndTheValueKept) {
  DM->IBDatabaseDEF.Close();
  fixture::FixtureDb::Open(SysPath())->Exec("DROP TABLE SYSREG");
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  TRegValue v = TRegValue::OfInteger(77);
  DM->funcGetSysRegCur("K", TypeInteger(), "4", v);
  EXPECT_EQ(v.integer, 77);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(DM->IBTransactionDEF.InTransaction()) << "rolled back";
  DM->funcPutSysRegCur("K", TypeInteger(), v);
  EXPECT_TRUE(dialogs.shown.empty());
}

// ACCREG, on dataset 0001, inserts its default just as SYSREG does and commits. Unlike SYSREG it
// accepts "true" in any case, and it stores the text as "type/text" (here integer/0). Once the
// table is dropped, the error is rethrown as EIBError after the rollback.
TEST_F(SettingsStoreTest, AccRegReadsInsertsAndPropagatesErrors) {
  CreateDataset(dir / "0001").reset();
  ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0001"));
  TRegValue v;
  funcGetAccReg(Sjis("基本設定"), Sjis("合算データ数"), TypeInteger(), "0", v);
  EXPECT_EQ(v.integer, 0);
  funcGetAccReg(Sjis("基本設定"), "B", TypeBoolean(), "true", v);
  EXPECT_TRUE(v.boolean) << "ACCREG takes TRUE in any case";
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
  DM->IBDatabaseDAT.Close();
  EXPECT_EQ(
      Column(dir / "0001/VOSKEN.fdb",
             "SELECT ATYPE || '/' || ATEXT FROM ACCREG WHERE ACODE='" + Sjis("合算データ数") + "'"),
      std::vector<std::string>{TypeInteger() + "/0"});

  fixture::FixtureDb::Open(dir / "0001/VOSKEN.fdb")->Exec("DROP TABLE ACCREG");
  ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0001"));
  EXPECT_THROW(funcGetAccReg("G", "C", TypeInteger(), "0", v), EIBError);
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction()) << "rolled back before propagating";
}

// A data module that writes nothing reads a missing setting as its default and leaves the row
// unwritten; its transactions are read-only, so that the engine itself refuses a write, and an
// update is not even tried.
TEST_F(SettingsStoreTest, AReadOnlyDataModuleTakesDefaultsAndWritesNothing) {
  DM->IBDatabaseDEF.Close();
  // The flag is set between closing and reconnecting, so the connection used by the checks below
  // is made under it.
  DM->ReadOnly = true;
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  const std::string code = Sjis("試算表ＢＳ改ページ区");
  TRegValue v;
  DM->funcGetSysRegCur(code, TypeInteger(), "1", v);
  EXPECT_EQ(v.integer, 1);
  DM->funcPutSysRegCur(code, TypeInteger(), TRegValue::OfInteger(5));
  // A direct INSERT in the module's own transaction must throw, which shows that the engine, not
  // only the module, refuses writes.
  DM->IBTransactionDEF.StartTransaction();
  TIBQuery insert(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
  insert.SetSQL("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'x','y','z')");
  EXPECT_THROW(insert.ExecSQL(), EIBError) << "a read-only transaction";
  DM->IBTransactionDEF.Rollback();
  DM->IBDatabaseDEF.Close();
  EXPECT_EQ(SysReg("STEXT", code), std::vector<std::string>()) << "nothing written";
  // No row at all: the read did not insert its default, and the put found no row to update.
  EXPECT_EQ(testsupport::CountRows(SysPath(), "SYSREG"), 0);
}
