// The dataset list read at once gives what the row-by-row reading gives, entry by entry, group
// members included; lists whose order the engine leaves open are read row by row after all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "catalogue/DataSentaku.h"
#include "core/SystemDef.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"

using namespace catalogue;
using fixture::RegisteredDataset;
using platform::Sjis;

namespace {

// Registers a dataset with a name only; no database file is made for it.
RegisteredDataset Entry(int rec, const char* name) {
  RegisteredDataset d;
  d.rec = rec;
  d.info.enttext = Sjis(name);
  d.createDatabase = false;
  return d;
}

// atOnce is whether the at-once read is expected to stay at once, make registers the datasets, and
// sql runs on the system database afterwards to alter the rows.
struct Variant {
  const char* name;
  bool atOnce;
  std::function<void(fixture::Installation&)> make;
  std::vector<std::string> sql = {};
};

// The same mix as the selection-order test, so two of the five entries are places that are not
// listed.
void Several(fixture::Installation& inst) {
  RegisteredDataset shared = Entry(7, "共有データ");
  shared.netdrive = 1;
  shared.kyoyulock = 1;
  RegisteredDataset otherDrive = Entry(2, "別ドライブ");
  otherDrive.netdrive = 2;
  RegisteredDataset unlocked = Entry(4, "未共有");
  unlocked.netdrive = 1;
  for (const auto& d : {shared, otherDrive, unlocked, Entry(3, "本社"), Entry(1, "支店")}) {
    inst.AddDataset(d);
  }
}

// Three members, one merged group whose members are given in the order 13, 11, 12, and a group
// entry (gassan 2) with no members.
void Groups(fixture::Installation& inst) {
  for (int rec : {11, 12, 13}) inst.AddDataset(Entry(rec, "店"));
  RegisteredDataset merged = Entry(20, "合算");
  merged.gassan = 1;
  merged.childRecs = {13, 11, 12};
  inst.AddDataset(merged);
  RegisteredDataset empty = Entry(21, "合算なし");
  empty.gassan = 2;
  inst.AddDataset(empty);
}

// A stray child row for an unknown REC 99 still lets the read stay at once. A repeated ROWNO, a
// repeated REC or a missing CHILD_DATALIST must make the at-once read fall back to row by row
// (atOnce false) and still give the same outcome.
const Variant kVariants[] = {
    {"entries of every kind, some not listed", true, Several},
    {"no entry", true, [](fixture::Installation&) {}},
    {"groups, one without members",
     true,
     Groups,
     {"INSERT INTO CHILD_DATALIST (REC,ROWNO,ENTTEXT,PASNAME) VALUES (99,1,'stray','/x')"}},
    {"a member whose ROWNO repeats",
     false,
     Groups,
     {"UPDATE CHILD_DATALIST SET ROWNO=1 WHERE REC=20"}},
    {"one REC twice", false, Several, {"UPDATE DATALIST SET REC=3 WHERE REC=1"}},
    {"a group without CHILD_DATALIST", false, Groups, {"DROP TABLE CHILD_DATALIST"}},
};

}  // namespace

class DatasetListAtOnceTest : public testsupport::DataModuleTest {
 protected:
  bool server = false;
  int installations = 0;

  struct Outcome {
    bool result = false, atOnce = false;
    std::vector<TDataSentakuRec> entries;
    std::vector<std::string> boxes;
  };

  Outcome Read(const Variant& v, bool atOnce) {
    // The counter gives each call a new folder, so the slow and fast readings never share
    // databases.
    fixture::Installation inst(dir / ("pd" + std::to_string(++installations)));
    core::ConnectMode = core::kConnectLocal;
    inst.CreateSystemDatabase();
    v.make(inst);
    {
      auto db = fixture::FixtureDb::Open(inst.SystemFolder() + "/VOSKENDEF.FDB");
      for (const std::string& sql : v.sql) db->Exec(sql);
    }
    if (server) {
      testsupport::GiveFolderToServer(inst.ProgramData());
      core::ConnectMode = core::kConnectServer;
    }
    core::SystemDef.SysDbDir = inst.SystemFolder();
    data::DM = std::make_unique<data::TDM>();
    // A new data module is built for each reading so the Reading setting applies from its first
    // statement.
    data::DM->ReadAtOnce =
        atOnce ? data::TDM::Reading::AtOnce : data::TDM::Reading::StatementByStatement;
    dialogs.shown.clear();
    TFDATASENTAKU list;
    Outcome o;
    EXPECT_TRUE(data::DM->fnAccDefConnected("", true));
    o.result = list.LoadDatasetList();
    o.atOnce = list.ListReadAtOnce;
    EXPECT_FALSE(data::DM->IBTransactionDEF.InTransaction());
    for (int i = 0; i <= list.DatasetHigh(); ++i) {
      TDataSentakuRec e = list.GetDataset(i);
      // Each reading has an installation of its own.
      auto relative = [&](TDataListRec& d) {
        // Paths are made relative to the system folder, which differs between readings; otherwise
        // equal entries would compare unequal.
        if (d.DataPath.rfind(inst.SystemFolder(), 0) == 0) {
          d.DataPath.erase(0, inst.SystemFolder().size());
        }
      };
      relative(e.Data);
      for (TDataListRec& c : e.Children) relative(c);
      o.entries.push_back(e);
    }
    for (const auto& box : dialogs.shown)
      o.boxes.push_back(box.text.substr(0, box.text.find("\r\n", 2)));
    data::DM->IBDatabaseDEF.Close();
    return o;
  }

  void ExpectSame(const Variant& v) {
    SCOPED_TRACE(v.name);
    const Outcome slow = Read(v, false);
    const Outcome fast = Read(v, true);
    // The row-by-row read never reports an at-once read; the fast read must report exactly the
    // variant's expectation.
    EXPECT_FALSE(slow.atOnce);
    EXPECT_EQ(fast.atOnce, v.atOnce);
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_TRUE(fast.entries == slow.entries);
    // The size check gives a readable failure where the whole-vector comparison only reports
    // false.
    EXPECT_EQ(fast.entries.size(), slow.entries.size());
    EXPECT_EQ(fast.boxes, slow.boxes);
  }
};

TEST_F(DatasetListAtOnceTest, GivesWhatTheRowByRowReadingGives) {
  for (const Variant& v : kVariants) ExpectSame(v);
  // Variant 2 gives five entries: three members, the merged group with three children (the first
  // at "/0013" once made relative), and the empty group.
  const Outcome groups = Read(kVariants[2], true);
  ASSERT_EQ(groups.entries.size(), 5u);
  EXPECT_EQ(groups.entries[3].ChildCount, 3);
  EXPECT_EQ(groups.entries[3].Children[0].DataPath, "/0013");
  EXPECT_EQ(groups.entries[4].ChildCount, 0);
  // The unlisted places still take entries, so Several gives five.
  EXPECT_EQ(Read(kVariants[0], true).entries.size(), 5u) << "the count keeps unlisted places";
}

TEST_F(DatasetListAtOnceTest, GivesWhatTheRowByRowReadingGivesThroughTheServer) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on localhost:3050";
  // The temporary folder is opened to all users so the server can reach the databases created in
  // it.
  chmod(dir.path().c_str(), 0777);
  core::SystemDef.HostName = "localhost";
  server = true;
  for (const Variant& v : kVariants) ExpectSame(v);
}
