/*
 * Exercises fnGetAccInfo on fixture datasets. Each test fills a DatasetInfo, builds the dataset
 * under folder 0003, connects with fnAccDatConnected and reads. The checks then look at AccInfo,
 * the dialogs shown, the data module's transaction and, through Query, the rows the read wrote.
 * Query closes the data module's connection, so it comes after every check that needs that
 * connection.
 */
#include <gtest/gtest.h>

#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "fixture/Dataset.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace data;
using fixture::ColumnTypes;
using fixture::DatasetInfo;
using platform::EncodeDate;
using platform::Sjis;

class AccountingInfoTest : public testsupport::DataModuleTest {
 protected:
  std::string folder = dir / "0003";
  DatasetInfo info;

  // AccInfo is reset so the checks see only what this test's read leaves.
  void SetUp() override {
    DataModuleTest::SetUp();
    AccInfo = TACCINF();
    info.enttext = Sjis("山田商店 令和5年度");
    info.shougou = Sjis("株式会社 山田商店");
  }
  // Builds the dataset and runs fnGetAccInfo on it.
  bool Load(const ColumnTypes& types = {}, const std::vector<std::string>& omit = {},
            bool tusin = true) {
    {
      // The block ends the fixture's handle before the data module connects.
      auto db = CreateDataset(folder, types, omit, tusin);
      fixture::FillDataset(*db, info, omit);
    }
    EXPECT_TRUE(DM->fnAccDatConnected("", folder));
    return DM->fnGetAccInfo();
  }
  std::string Query(const std::string& sql) {
    DM->IBDatabaseDAT.Close();
    auto v = Column(folder + "/VOSKEN.fdb", sql);
    return v.empty() ? "<none>" : v[0];
  }
};

TEST_F(AccountingInfoTest, FullDatasetOfACorporation) {
  ASSERT_TRUE(Load());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
  EXPECT_EQ(AccInfo.SHOUGOU, Sjis("株式会社 山田商店"));
  EXPECT_EQ(AccInfo.DataTypeName, Sjis("法人"));
  EXPECT_EQ(AccInfo.CodeTypeName, "");
  EXPECT_EQ(AccInfo.KISHU, EncodeDate(2023, 4, 1));
  EXPECT_EQ(AccInfo.KIMATU, EncodeDate(2024, 3, 31));
  EXPECT_EQ(AccInfo.NEW_TAX_RATE[2].units, 100000);
  EXPECT_EQ(AccInfo.CHG_DAYS[2], EncodeDate(2019, 10, 1));
  EXPECT_EQ(AccInfo.KESSAN_KIKAN, 12);
  EXPECT_EQ(AccInfo.SDAI_HASUU3, 1);
  EXPECT_EQ(AccInfo.GENKA_HWORD6, Sjis("その他"));
  EXPECT_EQ(AccInfo.TaxDefList, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(AccInfo.KaisiSlot, 4);
  EXPECT_EQ(AccInfo.EndSlot, 15);
  EXPECT_EQ(AccInfo.KaisiMonths, 0);
  EXPECT_EQ(AccInfo.EndMonths, 11);
  EXPECT_EQ(AccInfo.PlusName[0], Sjis("販売費及び一般管理費計"));
  EXPECT_EQ(AccInfo.PlusName[3], Sjis("経常利益"));
  EXPECT_EQ(AccInfo.PlusName5688, Sjis("営業外損益計"));
  EXPECT_EQ(AccInfo.SysKCode[0], "1110");
  EXPECT_EQ(AccInfo.SysUserCode[0], "111");
  EXPECT_EQ(AccInfo.SysKCode[3], "9990");
  EXPECT_EQ(AccInfo.SysKCode[4], "3150") << "繰越利益剰余金";
  EXPECT_EQ(AccInfo.NoteKCode, (std::array<std::string, 3>{"1140", "1141", "1142"}));
  EXPECT_EQ(AccInfo.NoteUserCode[2], "143");
  EXPECT_EQ(AccInfo.SysKCode[5], "");
  EXPECT_EQ(AccInfo.SysKCode[8], "");
  EXPECT_EQ(AccInfo.FumeiUserCode, "999");
  EXPECT_EQ(AccInfo.AccHolders[0], "yamada01");
  EXPECT_EQ(AccInfo.AccHolders[1], "") << "TUSIN_ID has no row 1";
  EXPECT_EQ(AccInfo.KishuList[1], EncodeDate(2022, 4, 1));
  EXPECT_EQ(AccInfo.KishuList[2], EncodeDate(2021, 4, 1));
  // Each earlier year ends the day before the following year begins: KimatuList[1], 2023-03-31, is
  // one day before KISHU, 2023-04-01.
  EXPECT_EQ(AccInfo.KimatuList[1], EncodeDate(2023, 3, 31));
  EXPECT_EQ(AccInfo.KimatuList[2], EncodeDate(2022, 3, 31));
  EXPECT_EQ(AccInfo.KaisiList[1], EncodeDate(2022, 4, 1));
  EXPECT_EQ(AccInfo.DataPassword, "");
  EXPECT_EQ(AccInfo.PrintPeriodStart, 0.0);
  EXPECT_EQ(AccInfo.AccVerMajor, 6);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM ACCREG"), "13") << "every setting read was created";
  // A setting missing from ACCREG is created by the read; this count setting is stored as an
  // integer with the text 0.
  EXPECT_EQ(Query("SELECT ATYPE || ATEXT FROM ACCREG WHERE ACODE='" + Sjis("合算データ数") + "'"),
            TypeInteger() + "0");
}

// With these alternative column types passed to CreateDataset, the dataset must read into the same
// values.
TEST_F(AccountingInfoTest, OtherColumnTypesReadAlike) {
  info.zkishu = EncodeDate(2022, 7, 1);
  info.zzkishu = EncodeDate(2021, 7, 1);
  ASSERT_TRUE(Load({"DOUBLE PRECISION", "TIMESTAMP"}));
  EXPECT_EQ(AccInfo.KISHU, EncodeDate(2023, 4, 1));
  EXPECT_EQ(AccInfo.NEW_TAX_RATE[2].units, 100000);
  EXPECT_EQ(AccInfo.KishuList[1], EncodeDate(2022, 7, 1));
  EXPECT_EQ(AccInfo.KishuList[2], EncodeDate(2021, 7, 1));
  // 2022-06-30 is the day before KishuList[1], which is 2022-07-01.
  EXPECT_EQ(AccInfo.KimatuList[2], EncodeDate(2022, 6, 30));
}

TEST_F(AccountingInfoTest, WithoutAnAccdef1RowTheFailureDialog) {
  { auto db = CreateDataset(folder); }
  ASSERT_TRUE(DM->fnAccDatConnected("", folder));
  EXPECT_FALSE(DM->fnGetAccInfo());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, Sjis("基本情報の取得に失敗しました。\r\r\r[詳細情報]\r"
                                        "基本設定(ACCDEF1)のレコードが見つかりませんでした。"));
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction()) << "committed after the failure";
}

TEST_F(AccountingInfoTest, OptionalAndRequiredColumns) {
  // With these columns gone the read still succeeds and leaves zero or empty values; the third
  // TaxDefList entry becomes 1 instead of 3.
  ASSERT_TRUE(Load({}, {"KESSAN_KIKAN", "WEB_HOLDER", "KURIKOSI2", "GENKA_HWORD6"}));
  EXPECT_EQ(AccInfo.KESSAN_KIKAN, 0);
  EXPECT_EQ(AccInfo.WEB_HOLDER, "");
  EXPECT_EQ(AccInfo.TaxDefList, (std::array<int32_t, 3>{1, 2, 1}));
  EXPECT_TRUE(dialogs.shown.empty());

  // Uses a new folder so the second dataset is built from scratch.
  folder = dir / "0004";
  // GENKA_USE is required: the read fails and the dialog names the column.
  EXPECT_FALSE(Load({}, {"GENKA_USE"}));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].text.find("GENKA_USE"), std::string::npos);
}

TEST_F(AccountingInfoTest, VersionIsTheNewestRow) {
  // (6,0,0) wins over (5,10,0) and (5,9,9), so the major number decides, not the order of the
  // rows.
  info.versions = {{5, 9, 9}, {6, 0, 0}, {5, 10, 0}};
  ASSERT_TRUE(Load());
  EXPECT_EQ(AccInfo.AccVerMajor, 6);
  EXPECT_EQ(AccInfo.AccVerMinor1, 0);
  EXPECT_EQ(AccInfo.AccVerMinor2, 0);
}

TEST_F(AccountingInfoTest, NoVersionRowGivesZero) {
  info.versions = {};
  // Preset so the test shows the value is overwritten with 0 rather than left alone.
  AccInfo.AccVerMajor = 9;
  ASSERT_TRUE(Load());
  EXPECT_EQ(AccInfo.AccVerMajor, 0);
}

TEST_F(AccountingInfoTest, IndividualRealEstateLooksUpTheOwnersAccounts) {
  info.datatype = 2;
  info.codetype = 2;
  // Preset so the test shows the read clears NoteKCode for this data type.
  AccInfo.NoteKCode[0] = "old";
  ASSERT_TRUE(Load());
  EXPECT_EQ(AccInfo.DataTypeName, Sjis("個人"));
  EXPECT_EQ(AccInfo.CodeTypeName, Sjis("不動産"));
  EXPECT_EQ(AccInfo.SysKCode[5], "1900");
  EXPECT_EQ(AccInfo.SysKCode[6], "2900");
  EXPECT_EQ(AccInfo.SysKCode[7], "3100");
  EXPECT_EQ(AccInfo.SysKCode[8], "");
  EXPECT_EQ(AccInfo.SysUserCode[11], "");
  EXPECT_EQ(AccInfo.NoteKCode[0], "");
}

TEST_F(AccountingInfoTest, MedicalCorporationReplacesEntryFour) {
  info.datatype = 3;
  info.codetype = 1;
  ASSERT_TRUE(Load());
  EXPECT_EQ(AccInfo.SysKCode[4], "3160") << "前期繰越利益";
  EXPECT_EQ(AccInfo.SysUserCode[4], "516");
  EXPECT_EQ(AccInfo.SysKCode[8], "5110");
  EXPECT_EQ(AccInfo.SysKCode[11], "5140");
}

TEST_F(AccountingInfoTest, UnsupportedDataTypeIsRefused) {
  // Data type 4 is outside the types the read handles, and the dialog quotes the value.
  info.datatype = 4;
  EXPECT_FALSE(Load());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            Sjis("基本情報の取得に失敗しました。\r\r\r[詳細情報]\r"
                 "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=4)"));
}

TEST_F(AccountingInfoTest, AccRegSettingsAndTheTrimmedPassword) {
  {
    auto db = CreateDataset(folder);
    fixture::FillDataset(*db, info);
    // These rows are inserted before the data module connects, so the read finds them instead of
    // creating the settings.
    db->Insert("ACCREG", std::vector<fixture::Row>{
                             {{"AGROUP", Sjis("基本設定")},
                              {"ACODE", Sjis("データパスワード")},
                              {"ATYPE", TypeText()},
                              {"ATEXT", Sjis("　 secret　\t")}},
                             {{"AGROUP", Sjis("基本設定")},
                              {"ACODE", Sjis("科目コード桁数")},
                              {"ATYPE", TypeInteger()},
                              {"ATEXT", std::string("260")}},
                             {{"AGROUP", Sjis("基本設定")},
                              {"ACODE", Sjis("印刷用期間（期首）")},
                              {"ATYPE", TypeDate()},
                              {"ATEXT", std::string("2023/10/01")}},
                         });
  }
  ASSERT_TRUE(DM->fnAccDatConnected("", folder));
  ASSERT_TRUE(DM->fnGetAccInfo());
  // The stored text has an ideographic space, ASCII spaces and a tab around it, and all of them
  // are trimmed.
  EXPECT_EQ(AccInfo.DataPassword, "secret");
  EXPECT_EQ(AccInfo.KamokuDigits, 4) << "the low 8 bits of 260";
  EXPECT_EQ(AccInfo.PrintPeriodStart, EncodeDate(2023, 10, 1));
}

TEST_F(AccountingInfoTest, AnActiveTransactionIsCommittedAllTheSame) {
  {
    auto db = CreateDataset(folder);
    fixture::FillDataset(*db, info);
  }
  ASSERT_TRUE(DM->fnAccDatConnected("", folder));
  // A transaction left open by the caller is committed by the read as well, not only the read's
  // own.
  DM->IBTransactionDAT.StartTransaction();
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}
