// Several workers touch a customer's datasets as one worker does: a database registered under
// several catalogue entries gets its settings rows once, and a run stopped by a signal names
// every dataset it opened (and wrote settings rows into), with their boxes and error logs.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "e2e/ProgramTest.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/DelayingRelay.h"
#include "support/TestSystem.h"

using fixture::RegisteredDataset;
using nlohmann::json;
using platform::Sjis;

namespace {

class ParallelRunTest : public ProgramTest {
 protected:
  fixture::Installation inst{programData.path()};
  // The program runs from a folder of its own, so that its error logs are the test's.
  std::string program = home / "tools/bin/balance-check";
  std::string logs = home / "tools";
  std::string prefix;  // "localhost:" through the server

  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directories(home / "tools/bin");
    std::filesystem::copy_file(BALANCE_CHECK_BIN, program);
  }

  RegisteredDataset Dataset(int rec, const std::string& name, const char* ownBalance = "100") {
    return fixture::SampleDataset(rec, Sjis(name), ownBalance);
  }

  // Through the server: the files are handed to its user, and the tool connects as localhost.
  bool UseServer(const std::string& host = "localhost") {
    if (!testsupport::ServerAnswers()) return false;
    testsupport::GiveFolderToServer(programData.path());
    inst.WriteIni("1", host);
    prefix = "localhost:";
    return true;
  }

  int AccRegRows(const RegisteredDataset& d) {
    return testsupport::CountRows(prefix + inst.FolderOf(d) + "/VOSKEN.fdb", "ACCREG");
  }

  Result RunProgram(const QStringList& args) { return RunProgramAs(false, args); }

  // As root or as the user nobody, whose home is a folder of its own and who has no session
  // folder; the installation's files are the server's and open to all.
  Result RunProgramAs(bool asNobody, QStringList args) {
    QProcessEnvironment env = Env();
    QString command = QString::fromStdString(program);
    if (asNobody) {
      const struct passwd* nobody = getpwnam("nobody");
      EXPECT_NE(nobody, nullptr);
      if (!nobody) return {};
      const std::string nobodyHome = home / "nobody";
      std::filesystem::create_directories(nobodyHome);
      EXPECT_EQ(chown(nobodyHome.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      for (const std::string& p : {home.path(), home / "tools", home / "tools/bin"}) {
        std::filesystem::permissions(
            p, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
      }
      env.insert("HOME", QString::fromStdString(nobodyHome));
      env.remove("XDG_RUNTIME_DIR");
      args = QStringList{"--reuid=" + QString::number(nobody->pw_uid),
                         "--regid=" + QString::number(nobody->pw_gid), "--clear-groups", command} +
             args;
      command = "setpriv";
    }
    std::optional<testsupport::SharedToolLockTurn> turn;
    if (asNobody) turn.emplace();  // without a session folder, the tool locks in /tmp
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(command, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "balance-check did not end";
    return {p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }
};

// The document without its times.
json Untimed(const std::string& out) {
  json doc = json::parse(out, nullptr, false);
  EXPECT_FALSE(doc.is_discarded()) << out;
  if (doc.is_discarded()) return json::object();
  doc.erase("started");
  doc.erase("ended");
  return doc;
}

}  // namespace

// 16 registrations of one database (its folder spelt in several ways and reached through a
// symbolic link) on 16 workers: its settings rows are written once, and standard output (the
// JSON document), standard error and the status are those of one worker. Two workers on the
// database at once would each write the default rows, so the run is repeated.
TEST_F(ParallelRunTest, ADatabaseUnderManySpellingsGetsWhatOneWorkerGives) {
  const std::string parent = programData / "shared";
  RegisteredDataset first = Dataset(1, "共有データ1");
  first.folder = parent + "/X";
  inst.AddDataset(first);
  const std::vector<std::string> spellings =
      testsupport::SpellingsOf(parent, "X", programData / "link");
  for (int rec = 2; rec <= 16; ++rec) {
    RegisteredDataset d = Dataset(rec, "共有データ" + std::to_string(rec));
    d.folder = spellings[static_cast<size_t>(rec) % spellings.size()];
    d.createDatabase = false;
    inst.AddDataset(d);
  }
  for (const bool server : {false, true}) {
    SCOPED_TRACE(server ? "server" : "embedded");
    if (server && !UseServer()) GTEST_SKIP() << "no Firebird server answers on :3050";
    auto clear = [&] {
      fixture::FixtureDb::Open(prefix + parent + "/X/VOSKEN.fdb")->Exec("DELETE FROM ACCREG");
    };
    clear();
    const Result one = RunProgram({"--batch", "--json", "--workers", "1"});
    const int rows = AccRegRows(first);
    ASSERT_GT(rows, 0);
    ASSERT_EQ(one.exitCode, 1) << one.err;
    const json oneDoc = Untimed(one.out);
    ASSERT_EQ(oneDoc.at("datasets").size(), 16u);
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      clear();
      const Result many = RunProgram({"--batch", "--json", "--workers", "16"});
      EXPECT_EQ(AccRegRows(first), rows) << "the default settings rows are written once";
      EXPECT_EQ(many.exitCode, one.exitCode);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(Untimed(many.out), oneDoc);
    }
  }
}

// SIGTERM while the first, large dataset is checked on four workers, which have opened the
// next three meanwhile: the document names every dataset whose settings rows were written, and
// the boxes of those that failed are in it and in the error logs. Whenever the signal comes,
// what the run wrote is what it names; the signal's time is swept until it comes while the
// large dataset is in hand.
TEST_F(ParallelRunTest, ASignalNamesEveryDatasetTheRunTouched) {
  constexpr int kDatasets = 12;
  std::vector<RegisteredDataset> all;
  for (int rec = 1; rec <= kDatasets; ++rec) {
    all.push_back(Dataset(rec, "会社" + std::to_string(rec)));
    inst.AddDataset(all.back());
  }
  testsupport::AddAccountsWithFindings(inst.FolderOf(all[0]) + "/VOSKEN.fdb", 100000);
  // Two of the datasets taken up beside the large one fail with a box and a log entry.
  for (int broken : {2, 3}) {
    fixture::FixtureDb::Open(inst.FolderOf(all[static_cast<size_t>(broken)]) + "/VOSKEN.fdb")
        ->Exec("DROP TABLE KAMOKU_SZ");
  }
  for (const bool server : {false, true}) {
    SCOPED_TRACE(server ? "server" : "embedded");
    if (server && !UseServer()) GTEST_SKIP() << "no Firebird server answers on :3050";
    bool inHand = false;
    for (int delayMs : {300, 150, 500, 60, 800, 30, 1200}) {
      SCOPED_TRACE("signal " + std::to_string(delayMs) + " ms after the start");
      for (const RegisteredDataset& d : all) {
        fixture::FixtureDb::Open(prefix + inst.FolderOf(d) + "/VOSKEN.fdb")
            ->Exec("DELETE FROM ACCREG");
      }
      std::filesystem::remove(logs + "/FB_ERROR.LOG");
      QProcess p;
      std::string err;
      ASSERT_TRUE(
          e2e::StartUntilConnected(p, program, {"--batch", "--json", "--workers", "4"}, Env(), err))
          << "the run did not start: " << err;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      kill(static_cast<pid_t>(p.processId()), SIGTERM);
      ASSERT_TRUE(p.waitForFinished(60000));
      err += p.readAllStandardError().toStdString();
      const std::string out = p.readAllStandardOutput().toStdString();
      const json doc = json::parse(out, nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << out;

      std::set<int> touched, named;
      for (const RegisteredDataset& d : all) {
        if (AccRegRows(d) > 0) touched.insert(d.rec);
      }
      for (const json& d : doc.at("datasets")) named.insert(d.at("rec").get<int>());
      EXPECT_EQ(named, touched) << out;
      const std::string log = testsupport::ReadFile(logs + "/FB_ERROR.LOG");
      for (const json& d : doc.at("datasets")) {
        const int rec = d.at("rec").get<int>();
        if (rec != 3 && rec != 4) continue;
        SCOPED_TRACE(rec);
        EXPECT_EQ(d.at("state"), "unchecked");
        // Still in hand when the grace ended (a busy machine): named as stopped, no box yet.
        if (d.at("reason").get<std::string>().rfind("stopped ", 0) == 0) continue;
        EXPECT_EQ(d.at("messages").size(), 1u);
        EXPECT_NE(log.find(inst.FolderOf(all[static_cast<size_t>(rec - 1)])), std::string::npos)
            << log;
      }
      if (touched.size() == static_cast<size_t>(kDatasets)) {
        EXPECT_EQ(p.exitCode(), 4) << "the run ended before the signal: " << err;
        continue;
      }
      EXPECT_EQ(p.exitCode(), 5) << err;
      // The large dataset in hand at the signal, and finished within the grace.
      if (touched == std::set<int>{1, 2, 3, 4} &&
          doc.at("datasets").at(0).at("state") == "findings") {
        inHand = true;
        break;
      }
    }
    EXPECT_TRUE(inHand) << "no signal came while the large dataset was in hand";
  }
}

// A server that takes only three connections at once (the system database's among them) and
// resets the others, as a busy office server does: the default workers check every dataset,
// and what the run writes and says is what one worker's run does.
TEST_F(ParallelRunTest, ABusyServerIsWaitedForNotGivenUpOn) {
  testsupport::DelayingRelay busy{std::chrono::microseconds(0), 3050, 3};
  std::vector<RegisteredDataset> all;
  for (int rec = 1; rec <= 24; ++rec) {
    all.push_back(Dataset(rec, "会社" + std::to_string(rec), rec % 3 ? "100" : "0"));
    inst.AddDataset(all.back());
  }
  if (!UseServer(busy.Host())) GTEST_SKIP() << "no Firebird server answers on :3050";
  auto settingsRows = [&] {
    std::vector<int> rows;
    for (const RegisteredDataset& d : all) {
      rows.push_back(AccRegRows(d));
      fixture::FixtureDb::Open(prefix + inst.FolderOf(d) + "/VOSKEN.fdb")
          ->Exec("DELETE FROM ACCREG");
    }
    return rows;
  };
  // The user changes nothing of it: as root, and as a normal user when the test may be one.
  for (const bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "as nobody" : "as root");
    if (asNobody && geteuid() != 0) continue;
    const Result one = RunProgramAs(asNobody, {"--batch", "--json", "--workers", "1"});
    ASSERT_EQ(one.exitCode, 1) << one.err;
    const json oneDoc = Untimed(one.out);
    ASSERT_EQ(oneDoc.at("datasets").size(), all.size());
    for (const json& d : oneDoc.at("datasets")) ASSERT_NE(d.at("state"), "unchecked") << d;
    const std::vector<int> oneRows = settingsRows();
    const int resetsBefore = busy.Resets();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const Result many = RunProgramAs(asNobody, {"--batch", "--json"});
      EXPECT_EQ(many.exitCode, one.exitCode);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(Untimed(many.out), oneDoc);
      EXPECT_EQ(settingsRows(), oneRows);
    }
    EXPECT_GT(busy.Resets(), resetsBefore) << "the workers never found the server busy";
  }
}

// A server that takes no connection beside the system database's refuses every dataset: each
// is named as not checked, as one worker names it, and the run does not wait on it.
TEST_F(ParallelRunTest, AServerThatRefusesEveryDatasetLeavesEachUnchecked) {
  testsupport::DelayingRelay full{std::chrono::microseconds(0), 3050, 1};
  for (int rec = 1; rec <= 12; ++rec) inst.AddDataset(Dataset(rec, "会社" + std::to_string(rec)));
  if (!UseServer(full.Host())) GTEST_SKIP() << "no Firebird server answers on :3050";
  auto states = [](const Result& r) {
    std::vector<std::string> seen;
    const json doc = Untimed(r.out);
    for (const json& d : doc.at("datasets")) {
      seen.push_back(d.at("state").get<std::string>() + "/" + d.value("failedAt", ""));
    }
    return seen;
  };
  const Result one = RunProgram({"--batch", "--json", "--workers", "1"});
  const Result many = RunProgram({"--batch", "--json", "--workers", "8"});
  EXPECT_EQ(one.exitCode, 4) << one.err;
  EXPECT_EQ(many.exitCode, 4) << many.err;
  EXPECT_EQ(states(one), std::vector<std::string>(12, "unchecked/connection"));
  EXPECT_EQ(states(many), states(one));
  // A line each, in catalogue order.
  size_t at = 0;
  for (int rec = 1; rec <= 12; ++rec) {
    char named[32];
    std::snprintf(named, sizeof named, "balance-check: [%3d] ", rec);
    at = many.err.find(named, at);
    ASSERT_NE(at, std::string::npos) << rec << many.err;
    EXPECT_NE(many.err.find(" could not be checked: the database ", at), std::string::npos);
  }
}

// SIGTERM 2 s into a run on four workers whose first dataset crawls (every exchange on its
// connection is held 300 ms each way), far longer than the 3 s a stop waits: the run ends on
// the grace, and the document and standard error name every dataset the workers held, each one
// whose settings rows were written among them, in catalogue order and as stopped.
TEST_F(ParallelRunTest, AStopThatCannotWaitNamesTheDatasetsInHand) {
  std::vector<RegisteredDataset> all;
  for (int rec = 1; rec <= 8; ++rec) {
    all.push_back(Dataset(rec, "会社" + std::to_string(rec)));
    inst.AddDataset(all.back());
  }
  testsupport::DelayingRelay crawling{
      std::chrono::milliseconds(300), 3050, 0,
      "/" + std::filesystem::path(inst.FolderOf(all[0])).filename().string() + "/"};
  if (!UseServer(crawling.Host())) GTEST_SKIP() << "no Firebird server answers on :3050";
  QProcess p;
  std::string err;
  ASSERT_TRUE(
      e2e::StartUntilConnected(p, program, {"--batch", "--json", "--workers", "4"}, Env(), err))
      << "the run did not start: " << err;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  err += p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 5) << err;
  const std::string out = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(SchemaErrors(out), "") << out;
  const json doc = json::parse(out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded());

  std::set<int> touched;
  for (const RegisteredDataset& d : all) {
    if (AccRegRows(d) > 0) touched.insert(d.rec);
  }
  std::vector<int> named;
  for (const json& d : doc.at("datasets")) {
    named.push_back(d.at("rec").get<int>());
    SCOPED_TRACE(named.back());
    EXPECT_EQ(d.at("state"), "unchecked");
    EXPECT_EQ(d.at("reason").get<std::string>().rfind("stopped ", 0), 0u) << d;
    const bool written = touched.count(named.back()) > 0;
    EXPECT_EQ(d.at("reason").get<std::string>().find("nothing was written") == std::string::npos,
              written || d.at("failedAt") != "connection")
        << d;
  }
  EXPECT_TRUE(std::is_sorted(named.begin(), named.end())) << "in catalogue order";
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(named.front(), 1) << "the crawling dataset is in hand";
  for (int rec : touched) {
    EXPECT_NE(std::find(named.begin(), named.end(), rec), named.end())
        << "dataset " << rec << " has its settings rows written and is not named";
  }
  EXPECT_NE(err.find("in hand when the run ended: [  1] 会社1 (stopped while being checked"),
            std::string::npos)
      << err;
  EXPECT_NE(err.rfind("balance-check: the run stopped before its end: a termination signal"),
            std::string::npos)
      << err;
  EXPECT_EQ(doc.at("reasons").size(), 2u) << doc.at("reasons");
}
