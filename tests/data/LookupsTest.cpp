/*
 * Tests the data module's lookups: data and code type names, account codes by name, totals' names,
 * TUSIN_ID entries copied into AccInfo, and table existence. The type-name test uses a bare TDM
 * with no database. The others use a dataset that LookupsTest::Open builds in dir/0001 before
 * attaching to it.
 */
#include <gtest/gtest.h>

#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "fixture/Dataset.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using platform::Sjis;

TEST(TypeNames, DataAndCodeTypes) {
  TDM dm;
  EXPECT_EQ(dm.fnDataTypeName(1), Sjis("法人"));
  EXPECT_EQ(dm.fnDataTypeName(3), Sjis("医療法人"));
  EXPECT_EQ(dm.fnCodeTypeName(2, 1), Sjis("一般"));
  EXPECT_EQ(dm.fnCodeTypeName(2, 3), Sjis("クリニック"));
  // Code type 1 has a name only under data type 2, so the other data types give an empty string
  // rather than an error.
  EXPECT_EQ(dm.fnCodeTypeName(1, 1), "");
  EXPECT_EQ(dm.fnCodeTypeName(3, 1), "");
  struct Refusal {
    int dataType, codeType;
    std::string text;
  } refusals[] = {
      {1, 2,
       Sjis("このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)")},
      {3, 2,
       Sjis("このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)")},
      {2, 4,
       Sjis("このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=4)")},
      {5, 1,
       Sjis("このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=5)")},
  };
  // Unsupported pairs throw std::runtime_error. The text names the code type, or the data type
  // when the data type itself is unsupported, as with 5.
  for (const Refusal& r : refusals) {
    try {
      dm.fnCodeTypeName(r.dataType, r.codeType);
      ADD_FAILURE() << r.dataType << "/" << r.codeType;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), r.text);
    }
  }
}

class LookupsTest : public testsupport::DataModuleTest {
 protected:
  void Open(bool tusin = true) {
    {
      auto db = CreateDataset(dir / "0001", {}, {}, tusin);
      fixture::InsertAccounts(*db, fixture::StandardAccounts());
      // Two rows share KGROUP 5880, so the lookup below shows which row wins: the last one.
      db->Insert("ACCTOTALNAME",
                 std::vector<fixture::Row>{
                     {{"KGROUP", std::string("5880")}, {"PLUSNAME", std::string("A")}},
                     {{"KGROUP", std::string("5880")}, {"PLUSNAME", std::string("B")}}});
      if (tusin) {
        db->Insert("TUSIN_ID", fixture::Row{{"REC", int64_t(1)},
                                            {"HOLDER", std::string("h1")},
                                            {"PASWORD", std::string("p1")}});
      }
    }
    ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0001"));
  }
};

TEST_F(LookupsTest, AccountCodesByName) {
  Open();
  std::string kcode = "x", user = "y";
  // kcode and user start as "x" and "y", so the miss below shows that both are cleared, not left
  // unchanged. The lookup also ends its own transaction.
  DM->SetSystemCode(Sjis("仮受消費税"), kcode, user);
  EXPECT_EQ(kcode, "2190");
  EXPECT_EQ(user, "391");
  DM->SetSystemCode(Sjis("存在しない科目"), kcode, user);
  EXPECT_EQ(kcode, "");
  EXPECT_EQ(user, "");
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
  EXPECT_EQ(DM->fnGetUserCode("5210"), "721");
  EXPECT_EQ(DM->fnGetUserCode("0000"), "");
}

TEST_F(LookupsTest, BlankCodeNeedsNoDatabase) {
  // A blank code returns an empty string without reaching the database, which this test never
  // opens.
  EXPECT_EQ(DM->fnGetUserCode("   "), "") << "the dataset is not even open";
  EXPECT_EQ(DM->fnGetUserCode(""), "");
}

TEST_F(LookupsTest, TotalNameTakesTheLastRowAndSwallowsDatabaseErrors) {
  Open();
  EXPECT_EQ(DM->fnGetAccTotalName("5880", "PLUSNAME"), "B");
  EXPECT_EQ(DM->fnGetAccTotalName("9999", "PLUSNAME"), "");
  // An unknown column is a database error. The lookup swallows it, returning an empty string and
  // showing no dialog.
  EXPECT_EQ(DM->fnGetAccTotalName("5880", "NO_SUCH_COLUMN"), "");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

TEST_F(LookupsTest, TusinIdFillsOneEntry) {
  Open();
  AccInfo.AccHolders[1] = "old";
  DM->fnGetTusinId(1, 1);
  EXPECT_EQ(AccInfo.AccHolders[1], "h1");
  EXPECT_EQ(AccInfo.AccPasswords[1], "p1");
  // No TUSIN_ID row has REC 2, so entry 1 is cleared rather than kept.
  DM->fnGetTusinId(2, 1);
  EXPECT_EQ(AccInfo.AccHolders[1], "");
}

TEST_F(LookupsTest, WithoutTusinIdTheEntryIsEmptied) {
  Open(false);
  AccInfo.AccHolders[1] = "old";
  AccInfo.AccPasswords[1] = "old";
  DM->fnGetTusinId(1, 1);
  EXPECT_EQ(AccInfo.AccHolders[1], "");
  EXPECT_EQ(AccInfo.AccPasswords[1], "");
  EXPECT_FALSE(DM->fnExistence_Table("TUSIN_ID"));
  EXPECT_TRUE(DM->fnExistence_Table("KAMOKUMST"));
  // The lookup compares names exactly as stored, so the lower-case name is not found.
  EXPECT_FALSE(DM->fnExistence_Table("kamokumst")) << "names are compared as stored";
}

TEST_F(LookupsTest, ExistenceOnAClosedDatabaseIsFalse) {
  EXPECT_FALSE(DM->fnExistence_Table("KAMOKUMST"));
}
