// The data module against a real Firebird server on loopback (SERVER mode).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "data/IBError.h"
#include "fixture/Dataset.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/FreezingProxy.h"

using namespace data;

using testsupport::GiveToServer;
using testsupport::ServerAnswers;

class ServerModeTest : public testsupport::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    if (!ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on localhost:3050";
    chmod(dir.path().c_str(), 0777);
    chmod(sysDir.c_str(), 0777);
    CreateSystemDatabase().reset();
    {
      auto db = CreateDataset(dir / "0003");
      fixture::DatasetInfo info;
      info.enttext = "server dataset";
      fixture::FillDataset(*db, info);
    }
    chmod((dir / "0003").c_str(), 0777);
    if (!GiveToServer(sysDir + "/VOSKENDEF.FDB") || !GiveToServer(dir / "0003/VOSKEN.fdb")) {
      GTEST_SKIP() << "the database files cannot be handed to the server's user (not root)";
    }
    core::ConnectMode = core::kConnectServer;
    core::SystemDef.HostName = "localhost";
  }
};

TEST_F(ServerModeTest, ConnectsAndWorksThroughTheServer) {
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  EXPECT_EQ(DM->IBDatabaseDEF.DatabaseName, "localhost:" + sysDir + "/VOSKENDEF.FDB");
  ASSERT_TRUE(DM->fnGetSysDef());
  EXPECT_EQ(core::SystemDef.ColHeaderColor, 14408667);
  TRegValue v;
  DM->funcGetSysRegCur(platform::Sjis("試算表タイトル"), TypeText(), "x", v);
  EXPECT_EQ(v.text, platform::Sjis("試　算　表")) << "CP932 text through the network";

  ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0003"));
  EXPECT_EQ(DM->IBDatabaseDAT.DatabaseName, "localhost:" + dir / "0003/VOSKEN.fdb");
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_EQ(AccInfo.AccVerMajor, 6);
  EXPECT_EQ(AccInfo.ENTTEXT, "server dataset");
  EXPECT_TRUE(dialogs.shown.empty());
  DM->IBDatabaseDAT.Close();
  DM->IBDatabaseDEF.Close();
}

TEST(ServerMode, UnreachableServerRaisesToACallerThatAsks) {
  testsupport::ScopedScriptedDialogs dialogs;
  core::SystemDef = core::TSystemDef();
  core::SystemDef.DbUser = "KASTOR";
  core::SystemDef.DbPassword = "tovala";
  core::SystemDef.SysDbDir = "/srv/corvant/data";
  core::ConnectMode = core::kConnectServer;
  TDM dm;
  // A port where nothing listens.
  EXPECT_THROW(dm.fnAccDefConnected("127.0.0.1/3999", false), EIBError);
  EXPECT_FALSE(dm.fnAccDefConnected("127.0.0.1/3999", true));
  EXPECT_TRUE(dialogs.shown.empty());
  core::ConnectMode = core::kConnectLocal;
}

// A server (or network) that goes silent in the middle of the work: the waiting call fails
// within the wire timeout instead of holding the tool for ever, and the connection closes.
TEST_F(ServerModeTest, ACallThatGetsNoAnswerFailsWithinTheWireTimeout) {
  testsupport::FreezingProxy proxy;
  core::SystemDef.HostName = "localhost/" + std::to_string(proxy.Port());
  core::SystemDef.WireTimeout = 1;
  ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0003"));
  ASSERT_TRUE(DM->fnGetAccInfo()) << "works through the relay";
  proxy.Freeze();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DM->fnGetAccInfo());
  DM->IBDatabaseDAT.Close();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0) << "bounded by the wire timeout";
  EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
  EXPECT_TRUE(dialogs.shown.empty()) << "a lost connection is a database error: not shown";
}
