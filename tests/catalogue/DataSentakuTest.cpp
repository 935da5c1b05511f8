/*
 * Runs TFDATASENTAKU::LoadDatasetList against a system database created in an Installation under
 * the temporary folder, with datasets registered from RegisteredDataset entries. The checks cover
 * ordering by REC and how each DataPath is formed. A POSIX folder keeps its case, a Windows-style
 * folder is uppercased, and a shared dataset becomes the system folder plus its four-digit REC.
 * Further checks cover blank entries for places not listed, the period text, the children of a
 * merged dataset, and keeping the previous list when the database read fails.
 */
#include "catalogue/DataSentaku.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/SystemDef.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace catalogue;
using fixture::RegisteredDataset;
using platform::EncodeDate;
using platform::Sjis;

class DataSentakuTest : public testsupport::DataModuleTest {
 protected:
  fixture::Installation inst{dir / "pd"};
  TFDATASENTAKU list;

  void SetUp() override {
    DataModuleTest::SetUp();
    // Shared datasets take their paths from SysDbDir, so it must point at the installation's
    // system folder.
    core::SystemDef.SysDbDir = inst.SystemFolder();
    inst.CreateSystemDatabase();
  }
  RegisteredDataset Entry(int rec, const char* name) {
    RegisteredDataset d;
    d.rec = rec;
    d.info.enttext = Sjis(name);
    d.info.shougou = Sjis("株式会社 山田商店");
    // No dataset database is made; the entries exist only as rows in the system database.
    d.createDatabase = false;
    return d;
  }
  void Load() {
    ASSERT_TRUE(data::DM->fnAccDefConnected("", true));
    list.LoadDatasetList();
  }
};

TEST_F(DataSentakuTest, SelectionOrderAndUnfilledEntries) {
  RegisteredDataset shared = Entry(7, "共有データ");
  shared.netdrive = 1;
  shared.kyoyulock = 1;
  RegisteredDataset otherDrive = Entry(2, "別ドライブ");
  otherDrive.netdrive = 2;
  RegisteredDataset unlocked = Entry(4, "未共有");
  unlocked.netdrive = 1;
  RegisteredDataset local = Entry(3, "本社");
  local.folder = "d:\\corvant\\data\\0003";
  RegisteredDataset first = Entry(1, "支店");
  first.folder = dir / "MixedCase/0001";
  for (const auto& d : {shared, otherDrive, unlocked, local, first}) inst.AddDataset(d);
  Load();

  // Five rows give five entries (0 to 4). RECs 1, 3 and 7 come first in REC order; the drive-2
  // entry and the netdrive entry without kyoyulock follow as blank entries.
  ASSERT_EQ(list.DatasetHigh(), 4) << "one entry per DATALIST row";
  EXPECT_EQ(list.GetDataset(0).Data.REC, 1);
  EXPECT_EQ(list.GetDataset(0).Data.DataPath, dir / "MixedCase/0001")
      << "a POSIX path keeps its case";
  EXPECT_EQ(list.GetDataset(1).Data.REC, 3);
  EXPECT_EQ(list.GetDataset(1).Data.DataPath, "D:\\CORVANT\\DATA\\0003");
  EXPECT_EQ(list.GetDataset(2).Data.REC, 7);
  EXPECT_EQ(list.GetDataset(2).Data.DataPath, inst.SystemFolder() + "/0007")
      << "a shared dataset lies in the system folder";
  for (int i : {3, 4}) {
    TDataListRec e = list.GetDataset(i).Data;
    EXPECT_EQ(e.REC, -1);
    EXPECT_EQ(e.ENTTEXT, "");
    EXPECT_EQ(e.OperatorGroup, 10000);
    EXPECT_EQ(e.DataPath, "");
  }
  EXPECT_EQ(list.GetDataset(0).Data.OperatorGroup, 10000);
  EXPECT_EQ(list.GetDataset(0).Data.PeriodText, Sjis("2023/04/01 ～ 2024/03/31"));
  EXPECT_FALSE(data::DM->IBTransactionDEF.InTransaction());
}

TEST_F(DataSentakuTest, SharedPathFromAWindowsStyleSystemFolder) {
  RegisteredDataset shared = Entry(7, "共有データ");
  shared.netdrive = 1;
  shared.kyoyulock = 1;
  inst.AddDataset(shared);
  ASSERT_TRUE(data::DM->fnAccDefConnected("", true));
  // SysDbDir is changed after connecting, so only the path building sees the Windows-style folder:
  // "C:\x\DATA" with REC 7 gives "C:\X\DATA\0007".
  core::SystemDef.SysDbDir = "C:\\x\\DATA";
  list.LoadDatasetList();
  EXPECT_EQ(list.GetDataset(0).Data.DataPath, "C:\\X\\DATA\\0007");
}

TEST_F(DataSentakuTest, PeriodTextNeedsBothDates) {
  RegisteredDataset d = Entry(1, "期末なし");
  // Without a period-end date the period text stays empty, while KISHU is still filled.
  d.info.kimatu = 0;
  inst.AddDataset(d);
  Load();
  EXPECT_EQ(list.GetDataset(0).Data.PeriodText, "");
  EXPECT_EQ(list.GetDataset(0).Data.KISHU, EncodeDate(2023, 4, 1));
}

TEST_F(DataSentakuTest, MergedDatasetCarriesItsChildrenInRowOrder) {
  inst.AddDataset(Entry(11, "本店"));
  inst.AddDataset(Entry(12, "支店A"));
  inst.AddDataset(Entry(13, "支店B"));
  RegisteredDataset merged = Entry(20, "合算");
  merged.gassan = 1;
  merged.childRecs = {13, 11, 12};
  inst.AddDataset(merged);
  Load();
  // RECs 11, 12, 13 and 20 sort the merged dataset to index 3. Its children follow childRecs order
  // (13, 11, 12), each carries the parent's REC 20, and each keeps its own folder, such as 0013.
  TDataSentakuRec e = list.GetDataset(3);
  EXPECT_EQ(e.Data.REC, 20);
  EXPECT_EQ(e.Data.GASSAN, 1);
  ASSERT_EQ(e.ChildCount, 3);
  ASSERT_EQ(e.Children.size(), 3u);
  EXPECT_EQ(e.Children[0].ENTTEXT, Sjis("支店B"));
  EXPECT_EQ(e.Children[1].ENTTEXT, Sjis("本店"));
  EXPECT_EQ(e.Children[2].ENTTEXT, Sjis("支店A"));
  for (const TDataListRec& c : e.Children) EXPECT_EQ(c.REC, 20) << "the parent's REC";
  EXPECT_EQ(e.Children[0].DataPath, inst.SystemFolder() + "/0013");
  EXPECT_EQ(list.GetDataset(0).ChildCount, 0);
}

TEST_F(DataSentakuTest, DatabaseErrorIsReportedAndThePreviousListKept) {
  inst.AddDataset(Entry(1, "本社"));
  Load();
  ASSERT_EQ(list.DatasetHigh(), 0);
  // The connection is closed first so the fixture can open the file and drop DATALIST; the reload
  // then fails and the list from the first load must remain.
  data::DM->IBDatabaseDEF.Close();
  fixture::FixtureDb::Open(inst.SystemFolder() + "/VOSKENDEF.FDB")->Exec("DROP TABLE DATALIST");
  Load();
  EXPECT_EQ(list.DatasetHigh(), 0);
  EXPECT_EQ(list.GetDataset(0).Data.REC, 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // The box begins with CRLF followed by the engine's error code, because the check passes no
  // message text before it.
  EXPECT_EQ(dialogs.shown[0].text.substr(0, 14), "\r\nErrCode<3355") << "an empty message";
  EXPECT_FALSE(data::DM->IBTransactionDEF.InTransaction());
  std::ifstream txt(dir / "FB_ERROR.TXT");
  EXPECT_TRUE(txt.good()) << "the error log was written";
}
