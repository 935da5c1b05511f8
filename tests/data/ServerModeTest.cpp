// The data module against a real Firebird server on loopback (SERVER mode).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "data/IBError.h"
#include "data/ServersSeen.h"
#include "fixture/Dataset.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/DelayingRelay.h"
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

// Reads are made at once where a round trip costs (a relay holding every chunk 1 ms each way), in
// a few round trips against dozens; local files are read statement by statement.
TEST_F(ServerModeTest, ReadsAreMadeAtOnceWhereRoundTripsCost) {
  testsupport::DelayingRelay far{std::chrono::milliseconds(1)};
  core::SystemDef.HostName = far.Host();
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  ASSERT_TRUE(DM->fnGetSysDef());
  EXPECT_GE(DM->IBDatabaseDEF.RoundTrip(), std::chrono::milliseconds(2));
  EXPECT_FALSE(DM->SysDefReadAtOnce) << "a first start writes the operator's row";
  ASSERT_TRUE(DM->fnGetSysDef());
  EXPECT_TRUE(DM->SysDefReadAtOnce) << "the second start finds the row";
  DM->IBDatabaseDEF.Close();
  EXPECT_EQ(DM->IBDatabaseDEF.RoundTrip().count(), 0) << "a closed connection forgets it";

  // Round trips of the accounting information, each way, the defaults already written.
  ASSERT_TRUE(DM->fnAccDatConnected("", dir / "0003"));
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_TRUE(DM->AccInfoReadAtOnce);
  int trips[2];
  for (int atOnce = 0; atOnce < 2; ++atOnce) {
    DM->ReadAtOnce = atOnce ? TDM::Reading::AtOnce : TDM::Reading::StatementByStatement;
    far.Take();
    ASSERT_TRUE(DM->fnGetAccInfo());
    EXPECT_EQ(DM->AccInfoReadAtOnce, atOnce == 1);
    trips[atOnce] = far.Take().otherTrips;
  }
  EXPECT_LE(trips[1], 6) << "start, the row, the block, commit";
  EXPECT_GE(trips[0], 5 * trips[1]);
  // Asked to, a read at once commits retaining: the check that follows needs no start.
  DM->RetainAfterAccInfo = true;
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_TRUE(DM->IBTransactionDAT.InTransaction());
  DM->IBTransactionDAT.Rollback();
  DM->ReadAtOnce = TDM::Reading::StatementByStatement;
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_FALSE(DM->IBTransactionDAT.InTransaction()) << "statement by statement it commits";
  DM->RetainAfterAccInfo = false;

  // In a run, a connection goes by the shortest round trip any connection to its server saw:
  // another worker's quick answer shows that this one's slow start was the processor's.
  DM->ReadAtOnce = TDM::Reading::AtOnceOverANetwork;
  ServersSeen pooled;
  DM->IBDatabaseDAT.Servers = &pooled;
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_TRUE(DM->AccInfoReadAtOnce) << "nobody saw a quicker one";
  EXPECT_GE(pooled.ShortestRoundTrip(ServerOf(DM->IBDatabaseDAT.DatabaseName)),
            std::chrono::milliseconds(2));
  pooled.NoteRoundTrip(ServerOf(DM->IBDatabaseDAT.DatabaseName), std::chrono::microseconds(80));
  pooled.NoteRoundTrip("elsewhere/3050", std::chrono::microseconds(1));
  EXPECT_EQ(DM->IBDatabaseDAT.RoundTrip(), std::chrono::microseconds(80));
  ASSERT_TRUE(DM->fnGetAccInfo());
  EXPECT_FALSE(DM->AccInfoReadAtOnce);
  DM->IBDatabaseDAT.Servers = nullptr;
  EXPECT_GE(DM->IBDatabaseDAT.RoundTrip(), std::chrono::milliseconds(2)) << "its own again";
  DM->IBDatabaseDAT.Close();

  core::ConnectMode = core::kConnectLocal;
  DM->ReadAtOnce = TDM::Reading::AtOnceOverANetwork;
  ASSERT_TRUE(DM->fnAccDefConnected("", true));
  ASSERT_TRUE(DM->fnGetSysDef());
  EXPECT_FALSE(DM->SysDefReadAtOnce) << "local files";
  EXPECT_EQ(DM->IBDatabaseDEF.RoundTrip().count(), 0);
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

TEST(ServersSeen, ServerOfADatabaseName) {
  const struct {
    const char* name;
    const char* server;
  } cases[] = {
      {"localhost:/srv/x.fdb", "localhost"}, {"LocalHost/3051:/srv/x.fdb", "localhost/3051"},
      {"[::1]:/srv/x.fdb", "[::1]"},         {"fs01:C:\\DATA\\VOSKEN.fdb", "fs01"},
      {"/srv/corvant/VOSKEN.fdb", ""},       {"C:\\DATA\\VOSKEN.fdb", ""},
      {"relative/VOSKEN.fdb", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerOf(c.name), c.server) << c.name;
}

// One record per server holds both what a run saw of it: the first silence, and the shortest
// round trip; another server's are its own.
TEST(ServersSeen, EachServerKeepsItsFirstSilenceAndItsShortestRoundTrip) {
  using std::chrono::microseconds;
  ServersSeen seen;
  EXPECT_EQ(seen.ShortestRoundTrip("fs01"), microseconds(0)) << "none before the first";
  EXPECT_FALSE(seen.SilentWith("fs01"));
  for (int took : {900, 300, 0, 700}) seen.NoteRoundTrip("fs01", microseconds(took));
  EXPECT_EQ(seen.ShortestRoundTrip("fs01"), microseconds(1)) << "an instant counts as 1 µs";
  seen.NoteRoundTrip("fs02", microseconds(5000));
  seen.NoteSilent("fs02", EIBError("first", -902, 335544721));
  seen.NoteSilent("fs02", EIBError("second", -902, 335544721));
  ASSERT_TRUE(seen.SilentWith("fs02"));
  EXPECT_EQ(seen.SilentWith("fs02")->Message, "first");
  EXPECT_EQ(seen.ShortestRoundTrip("fs02"), microseconds(5000)) << "silence keeps the round trip";
  EXPECT_FALSE(seen.SilentWith("fs01")) << "another server is not silent";
}

// A server that accepts and never answers: the first attachment waits out its time-out, and
// every later one in the run fails at once with the same error. Another server still gets its
// own wait, and one that refuses at once is never taken for silent.
TEST(ServersSeen, ASilentServerIsWaitedForOnce) {
  using Clock = std::chrono::steady_clock;
  int silentPort = 0, otherPort = 0;
  const int silent = testsupport::ListenOnLoopback(silentPort);
  const int other = testsupport::ListenOnLoopback(otherPort);
  ServersSeen silence;
  auto attach = [&](const std::string& host, double& seconds) -> std::string {
    TIBDatabase db;
    db.DatabaseName = host + ":/srv/corvant/VOSKEN.fdb";
    db.Params = {"user_name=KASTOR", "password=tovala"};
    db.ConnectTimeout = 1;
    db.Servers = &silence;
    const auto start = Clock::now();
    try {
      db.Open();
    } catch (const EIBError& e) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      return e.Message;
    }
    ADD_FAILURE() << "attached to " << host;
    return {};
  };
  const std::string host = "localhost/" + std::to_string(silentPort);
  double first = 0, second = 0, elsewhere = 0;
  const std::string why = attach(host, first);
  EXPECT_GE(first, 0.9) << "the first attachment waits out the time-out";
  EXPECT_EQ(attach("LOCALHOST/" + std::to_string(silentPort), second), why);
  EXPECT_LT(second, 0.2) << "a later one does not wait again";
  attach("localhost/" + std::to_string(otherPort), elsewhere);
  EXPECT_GE(elsewhere, 0.9) << "another server is waited for";
  close(silent);
  close(other);
  // Nothing listens on a port: refused at once, and that is no silence.
  int closedPort = 0;
  close(testsupport::ListenOnLoopback(closedPort));
  const std::string closedHost = "localhost/" + std::to_string(closedPort);
  double refused = 0;
  attach(closedHost, refused);
  EXPECT_LT(refused, 0.5);
  EXPECT_FALSE(silence.SilentWith(closedHost)) << "a refusal is not silence";
}

// The server freezes after it has answered the connection, in the middle of the attachment's
// exchange: the attachment fails within its time-outs instead of waiting for ever, and the
// server counts as silent.
TEST_F(ServerModeTest, AnAttachmentCutOffMidwayFailsWithinItsTimeouts) {
  testsupport::FreezingProxy proxy;
  proxy.FreezeAfterFirstAnswer();
  ServersSeen silence;
  TIBDatabase db;
  db.DatabaseName = "localhost/" + std::to_string(proxy.Port()) + ":" + dir / "0003/VOSKEN.fdb";
  db.Params = {"user_name=KASTOR", "password=tovala"};
  db.ConnectTimeout = 1;
  db.WireTimeout = 1;
  db.Servers = &silence;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(db.Open(), EIBError);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0) << "bounded by the two time-outs";
  EXPECT_TRUE(silence.SilentWith("localhost/" + std::to_string(proxy.Port())));
}
