/*
 * Builds a dataset in a temporary folder with the standard accounts and the KAMOKU_SZ balance rows
 * from Row(), connects the global data module to it, and runs the opening-balance check. The check
 * returns one line per listed account (five spaces, the bracketed code, the name, CRLF) and fills
 * AccountList with "2;code;name" entries. On a database error it returns nullopt and shows one
 * dialog. Some tests rebuild the dataset for each case and compare reading the accounts' own rows
 * one at a time with reading them all at once. OwnRowsReadingOn picks that reading from the data
 * module's ReadAtOnce setting.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Form1.h"
#include "app/OpeningBalanceCheck.h"
#include "data/DataModule.h"
#include "engine/EngineContext.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/ProcessEngine.h"

using namespace app;
using fixture::Amount;
using fixture::Balance;
using platform::Sjis;

namespace {

// Builds one balance row. An hcode of " " is the account's own row and other hcodes are its
// sub-accounts; the two period-start amounts default to "0", so most rows set only the opening
// balance.
Balance Row(const char* kcode, const char* hcode, const char* bcode, const char* kaisizan,
            const char* komi = "0", const char* nuki = "0") {
  Balance b;
  b.kcode = kcode;
  b.hcode = hcode;
  b.bcode = bcode;
  b.kaisizan = Amount(kaisizan);
  b.komi = Amount(komi);
  b.nuki = Amount(nuki);
  return b;
}

}  // namespace

class OpeningBalanceCheckTest : public testsupport::DataModuleTest {
 protected:
  testsupport::TestSystemInfo system;
  testsupport::TestAppControl control;
  TForm1 form{control, system, engine::ProcessContext()};

  void SetUp() override {
    DataModuleTest::SetUp();
    // The check writes into AccountList, and FormCreate is not run in these tests, so the fixture
    // supplies the list.
    form.AccountList = std::make_unique<TStringList>();
  }
  std::optional<std::string> Check(const std::vector<Balance>& rows,
                                   const fixture::ColumnTypes& types = {}) {
    {
      // The inner scope closes the fixture's handle before the data module connects to the same
      // folder.
      auto db = CreateDataset(dir / "0001", types);
      fixture::InsertAccounts(*db, fixture::StandardAccounts());
      fixture::InsertBalances(*db, rows);
    }
    EXPECT_TRUE(data::DM->fnAccDatConnected("", dir / "0001"));
    return form.CheckOpeningBalances();
  }
};

// Traced rule: an account is listed only when it has sub-accounts and its own row holds a nonzero
// amount. 1130 (own 1550000) and 2120 (KISHU_NUKI 1) are listed; 1150 has no own row, 2110's own
// row is zero, and 1110 has no sub-accounts. The bracketed codes come from the account data, not
// from KCODE.
TEST_F(OpeningBalanceCheckTest, ListingRules) {
  std::optional<std::string> text = Check({
      // 1130 普通預金: sub-accounts and an opening balance on its own row.
      Row("1130", " ", "000", "1550000"),
      Row("1130", "001", "000", "1200000"),
      Row("1130", "002", "000", "350000"),
      // 1150 売掛金: sub-accounts, no own row.
      Row("1150", "001", "000", "80000"),
      // 2110 買掛金: own row without balances.
      Row("2110", " ", "000", "0"),
      Row("2110", "001", "000", "50000"),
      // 2120 未払金: only KISHU_NUKI.
      Row("2120", " ", "000", "0", "0", "1"),
      Row("2120", "001", "000", "0"),
      // 1110 現金: no sub-accounts at all.
      Row("1110", " ", "000", "300000"),
  });
  EXPECT_EQ(text, Sjis("     [131] 普通預金\r\n     [321] 未払金\r\n"));
  EXPECT_EQ(*form.AccountList, (TStringList{Sjis("2;131;普通預金"), Sjis("2;321;未払金")}));
  // The read's transaction must be finished whether the check lists anything or not.
  EXPECT_FALSE(data::DM->IBTransactionDAT.InTransaction());
  EXPECT_TRUE(dialogs.shown.empty());
}

// Own row and sub-accounts are matched within one BCODE. 5110 is listed for department 010 (500 in
// KISHU_KOMI) and again for 020 (-3 in KISHU_NUKI), so negative amounts count. 5210 is listed only
// for 010. The output does not follow insertion order.
TEST_F(OpeningBalanceCheckTest, EachDepartmentIsTestedOnItsOwn) {
  std::optional<std::string> text = Check({
      Row("5210", " ", "010", "12000"),
      Row("5210", "001", "010", "0"),
      Row("5210", " ", "020", "0"),
      Row("5210", "001", "020", "0"),
      Row("5110", " ", "010", "0", "500"),
      Row("5110", "001", "010", "0"),
      Row("5110", " ", "020", "0", "0", "-3"),
      Row("5110", "001", "020", "0"),
  });
  EXPECT_EQ(text, Sjis("     [711] 給料\r\n     [711] 給料\r\n     [721] 地代家賃\r\n"));
}

TEST_F(OpeningBalanceCheckTest, AmountsBelowTheFourthDecimalAreZero) {
  std::optional<std::string> text =
      Check({Row("1130", " ", "000", "0.00004"), Row("1130", "001", "000", "0"),
             Row("1150", " ", "000", "0.00005"), Row("1150", "001", "000", "0")},
            {"NUMERIC(18,6)", "DATE"});
  EXPECT_EQ(text, Sjis("     [151] 売掛金\r\n")) << "0.00005 rounds up to 0.0001";
}

TEST_F(OpeningBalanceCheckTest, NothingToList) {
  EXPECT_EQ(Check({Row("1110", " ", "000", "300000")}), "");
  EXPECT_TRUE(form.AccountList->empty());
}

TEST_F(OpeningBalanceCheckTest, DatabaseErrorIsReportedInFull) {
  // The stale entry shows that AccountList is emptied before the failing read, not left over.
  form.AccountList->push_back("stale");
  {
    auto db = CreateDataset(dir / "0001");
    // Without KAMOKU_SZ the check's query fails, giving the nullopt result and one dialog that
    // starts with the check's title and the engine's error code.
    db->Exec("DROP TABLE KAMOKU_SZ");
  }
  ASSERT_TRUE(data::DM->fnAccDatConnected("", dir / "0001"));
  EXPECT_EQ(form.CheckOpeningBalances(), std::nullopt) << "a failure is not an empty finding";
  EXPECT_TRUE(form.AccountList->empty()) << "cleared at the start";
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text.rfind(Sjis("残高チェック\r\nErrCode<335544569>"), 0), 0u)
      << dialogs.shown[0].text;
  EXPECT_FALSE(data::DM->IBTransactionDAT.InTransaction()) << "rolled back";
}

// An own-row opening balance at the edge of its column's type is still an opening balance.
TEST_F(OpeningBalanceCheckTest, AmountsAtTheLimitsOfEveryNumericTypeAreListed) {
  // Each case puts one extreme value of its column type into 1130's own row, and the value must
  // still count as nonzero.
  struct Case {
    const char* type;
    const char* value;
  } cases[] = {
      {"BIGINT", "1152921504606846976"},  // 2^60: times 10^4 is 0 in 64 bits
      {"BIGINT", "9223372036854775807"},
      {"BIGINT", "-9223372036854775808"},
      {"NUMERIC(18,0)", "999999999999999999"},
      {"NUMERIC(18,0)", "-999999999999999999"},
      {"NUMERIC(18,4)", "99999999999999.9999"},
      {"INTEGER", "-2147483648"},
      {"SMALLINT", "32767"},
      {"DOUBLE PRECISION", "1e300"},
      {"DOUBLE PRECISION", "-1e300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    // The open connection is closed first so the dataset folder can be removed and built again for
    // the next case.
    data::DM->IBDatabaseDAT.Close();
    std::filesystem::remove_all(dir / "0001");
    {
      auto db = CreateDataset(dir / "0001", {c.type, "DATE"});
      fixture::InsertAccounts(*db, fixture::StandardAccounts());
      db->Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE,KCODE,HCODE,BCODE,KAISIZAN,KISHU_KOMI,"
                           "KISHU_NUKI) VALUES ('0','1130',' ','000',") +
               c.value + ",0,0)");
      fixture::InsertBalances(*db, {Row("1130", "001", "000", "0")});
    }
    ASSERT_TRUE(data::DM->fnAccDatConnected("", dir / "0001"));
    EXPECT_EQ(form.CheckOpeningBalances(), Sjis("     [131] 普通預金\r\n"));
  }
}

// The own rows read in one statement give what the single-row reads give: the first of
// several own rows, no match for a NULL key part, keys equal but for trailing blanks, and a
// value that does not convert failing only when its account is reached.
TEST_F(OpeningBalanceCheckTest, OwnRowsReadAtOnceGiveWhatTheSingleReadsGive) {
  // Each case builds a key-less KAMOKU_SZ from raw values. Empty HCODE, NULL key parts, duplicate
  // own rows, padded keys and a text amount that does not convert all appear across the cases.
  struct Case {
    const char* name;
    const char* amountType;
    std::vector<std::string> values;  // KAMOKU_SZ rows: SCODE,KCODE,HCODE,BCODE,KAISIZAN
  } cases[] = {
      {"several own rows",
       "NUMERIC(18,4)",
       {"'0','1130',' ','000',0", "'0','1130',' ','000',5", "'0','1130','001','000',0",
        "'0','2110','','000',7", "'0','2110',' ','000',0", "'0','2110','001','000',0"}},
      {"NULL key parts",
       "NUMERIC(18,4)",
       {"'0','1130',' ',NULL,5", "'0','1130','001',NULL,0", "NULL,'2110',' ','000',5",
        "NULL,'2110','001','000',0", "'0','2120',' ','000',5", "'0','2120','001','000',0"}},
      {"trailing blanks",
       "NUMERIC(18,4)",
       {"'0 ','1130  ','','000 ',5", "'0','1130','001','000',0", "'','2110','  ','',3",
        "'  ','2110','001','  ',0"}},
      {"a value that does not convert",
       "VARCHAR(20)",
       {"'0','1110',' ','000','1'", "'0','1110','001','000','0'", "'0','1130',' ','000','x1'",
        "'0','1130','001','000','0'", "'0','2110',' ','000','2'", "'0','2110','001','000','0'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Outcome {
      std::optional<std::string> text;
      TStringList accounts;
      std::vector<std::string> boxes;
    } outcomes[3];
    // One by one; all at once; at once those of accounts with sub-accounts, as through a server.
    for (int setRead = 0; setRead < 3; ++setRead) {
      data::DM->IBDatabaseDAT.Close();
      std::filesystem::remove_all(dir / "0001");
      {
        auto db = CreateDataset(dir / "0001", {c.amountType, "DATE"});
        fixture::InsertAccounts(*db, fixture::StandardAccounts());
        // A converted dataset may lack the table's key: duplicates and NULLs can stand in it.
        const std::string amount = c.amountType;
        // The table is recreated without a key so that duplicates and NULLs can be inserted.
        db->Exec("DROP TABLE KAMOKU_SZ");
        db->Exec(
            "CREATE TABLE KAMOKU_SZ (SCODE VARCHAR(4), KCODE VARCHAR(10), HCODE "
            "VARCHAR(10), BCODE VARCHAR(10), KAISIZAN " +
            amount + ", KISHU_KOMI " + amount + ", KISHU_NUKI " + amount + ")");
        for (const std::string& v : c.values) {
          db->Exec(
              "INSERT INTO KAMOKU_SZ (SCODE,KCODE,HCODE,BCODE,KAISIZAN,KISHU_KOMI,"
              "KISHU_NUKI) VALUES (" +
              v + ",0,0)");
        }
      }
      ASSERT_TRUE(data::DM->fnAccDatConnected("", dir / "0001"));
      // Cleared for each mode, so every outcome holds only its own dialogs.
      dialogs.shown.clear();
      form.OwnRowsReadAtOnce = setRead == 1 ? 0 : static_cast<size_t>(-1);
      if (setRead == 2) {
        const OwnRowsReading server{1, true};
        outcomes[setRead].text = CheckOpeningBalances(*data::DM, *form.AccountList, server);
      } else {
        outcomes[setRead].text = form.CheckOpeningBalances();
      }
      outcomes[setRead].accounts = *form.AccountList;
      for (const auto& box : dialogs.shown) outcomes[setRead].boxes.push_back(box.text);
    }
    // Both at-once modes must match the single-row mode in text, AccountList and dialog texts,
    // failures included.
    for (int read : {1, 2}) {
      EXPECT_EQ(outcomes[read].text, outcomes[0].text) << read;
      EXPECT_EQ(outcomes[read].accounts, outcomes[0].accounts) << read;
      EXPECT_EQ(outcomes[read].boxes, outcomes[0].boxes) << read;
    }
    if (std::string(c.amountType) == "VARCHAR(20)") {
      EXPECT_EQ(outcomes[0].text, std::nullopt) << "the single-row read fails on 1130";
      EXPECT_EQ(outcomes[0].boxes.size(), 1u);
    } else {
      EXPECT_TRUE(outcomes[0].text && !outcomes[0].text->empty()) << "something is listed";
    }
  }
  // Puts back 256, the threshold OwnRowsReadingOn reports for readings not made at once.
  form.OwnRowsReadAtOnce = 256;
}

// Where the data module reads at once, the grouped query brings the own rows with it, whatever
// their number; elsewhere they are read so from the size that pays.
TEST_F(OpeningBalanceCheckTest, WhereReadsAreMadeAtOnceOwnRowsComeWithTheGroups) {
  data::TDM& dm = *data::DM;
  dm.IBDatabaseDAT.LocalOnly = true;
  using Reading = data::TDM::Reading;
  // For statement-by-statement reading and for at-once reading over a network, own rows are read
  // at once from 256 accounts, with or without sub-accounts. Only plain AtOnce lowers that to 1
  // and limits it to accounts that have sub-accounts.
  for (Reading reading : {Reading::StatementByStatement, Reading::AtOnceOverANetwork}) {
    dm.ReadAtOnce = reading;
    EXPECT_EQ(form.OwnRowsReadingOn(dm).atOnceFrom, 256u);
    EXPECT_FALSE(form.OwnRowsReadingOn(dm).onlyWithSubAccounts);
  }
  dm.ReadAtOnce = Reading::AtOnce;
  EXPECT_EQ(form.OwnRowsReadingOn(dm).atOnceFrom, 1u);
  EXPECT_TRUE(form.OwnRowsReadingOn(dm).onlyWithSubAccounts);
}
