// Batch mode's exit statuses as a script sees them: findings on standard output in every
// case, the reason on the last line of standard error, the largest status that applies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "e2e/ProgramTest.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "platform/NamedLock.h"
#include "support/DataFixture.h"
#include "support/FreezingProxy.h"
#include "support/TestSystem.h"

using fixture::RegisteredDataset;
using platform::Sjis;

namespace {

std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1) + 1);
}

class BatchStatusTest : public ProgramTest {
 protected:
  fixture::Installation inst{programData.path()};

  RegisteredDataset Dataset(int rec, const char* name, const char* ownBalance = "100") {
    return fixture::SampleDataset(rec, Sjis(name), ownBalance);
  }
};

}  // namespace

TEST_F(BatchStatusTest, TheOnlyDatasetVanishedIsNamedAndExitsFour) {
  RegisteredDataset gone = Dataset(1, "田中建設 令和4年度");
  gone.createDatabase = false;
  inst.AddDataset(gone);
  Result r = Run({"--batch"}, JapaneseEnv());
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_EQ(r.out, "[確認できなかったデータ]\n[  1] 田中建設 令和4年度\n\n");
  EXPECT_NE(
      r.err.find(
          "status: 確認できなかったデータが1件あります。　[閉じる]をクリックしてください。\n"),
      std::string::npos)
      << r.err;
  const std::string database = programData / "DADIDEVEVU/ZAIMU/DATA/0001/VOSKEN.fdb";
  EXPECT_EQ(LastLine(r.err),
            "balance-check: [  1] 田中建設 令和4年度 を確認できませんでした: "
            "データベース " +
                database +
                " を開けませんでした: I/O error during \"open\" operation for "
                "file \"" +
                database +
                "\"; Error while trying to open file; "
                "そのようなファイルやディレクトリはありません");
}

TEST_F(BatchStatusTest, CheckListThatCannotBeWrittenStillPrintsTheFindings) {
  inst.AddDataset(Dataset(1, "山田商店 令和5年度"));
  const std::string missing = home / "no/such/folder/check.vlm";
  Result r = Run({"--batch", "--report", QString::fromStdString(missing)}, Env());
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.out.find("[  1][2023/04/01～2024/03/31] 山田商店 令和5年度\n     [131] 普通預金\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(LastLine(r.err).rfind("balance-check: the check list was not written: ", 0), 0u)
      << r.err;
  EXPECT_NE(LastLine(r.err).find(missing), std::string::npos) << "names the file";

  // A dataset that could not be checked outranks the list: 4, with both reasons given.
  RegisteredDataset gone = Dataset(2, "削除済み");
  gone.createDatabase = false;
  inst.AddDataset(gone);
  r = Run({"--batch", "--pdf", QString::fromStdString(home / "no/such/folder/check.pdf")}, Env());
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("balance-check: the check list was not written: cannot write "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(
      LastLine(r.err).rfind("balance-check: [  2] 削除済み could not be checked: the database ", 0),
      0u)
      << r.err;
}

TEST_F(BatchStatusTest, ALogThatCannotBeWrittenStopsTheRunWithTheFindingsSoFar) {
  // The program runs from a folder of its own: the error logs go beside its folder, and there
  // FB_ERROR.TXT is a folder that no file can replace.
  std::filesystem::create_directories(home / "tools/bin");
  std::filesystem::create_directories(home / "tools/FB_ERROR.TXT");
  std::filesystem::copy_file(BALANCE_CHECK_BIN, home / "tools/bin/balance-check");
  inst.AddDataset(Dataset(1, "山田商店 令和5年度"));
  RegisteredDataset broken = Dataset(2, "残高表なし");
  inst.AddDataset(broken);
  fixture::FixtureDb::Open(inst.FolderOf(broken) + "/VOSKEN.fdb")->Exec("DROP TABLE KAMOKU_SZ");
  inst.AddDataset(Dataset(3, "佐藤工務店 令和5年"));

  QProcess p;
  p.setProcessEnvironment(Env());
  p.start(QString::fromStdString(home / "tools/bin/balance-check"), {"--batch"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string out = p.readAllStandardOutput().toStdString();
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 5) << err;
  EXPECT_NE(out.find("山田商店 令和5年度"), std::string::npos) << "the findings so far: " << out;
  EXPECT_EQ(out.find("佐藤工務店"), std::string::npos) << "the run ended at the broken dataset";
  EXPECT_NE(err.find("[エラー] 残高チェック\nErrCode<335544569>"), std::string::npos)
      << "the database error is shown first: " << err;
  EXPECT_EQ(LastLine(err).rfind("balance-check: the run stopped before its end: ", 0), 0u) << err;
  EXPECT_NE(LastLine(err).find("FB_ERROR.TXT"), std::string::npos) << err;
}

TEST_F(BatchStatusTest, SigtermInALongRunExitsFiveWithTheFindingsSoFar) {
  constexpr int kDatasets = 40;
  for (int rec = 1; rec <= kDatasets; ++rec) inst.AddDataset(Dataset(rec, "データ"));
  QProcess p;
  std::string err;
  ASSERT_TRUE(e2e::StartUntilConnected(p, BALANCE_CHECK_BIN, {"--batch"}, Env(), err))
      << "the run did not start: " << err;
  kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  err += p.readAllStandardError().toStdString();
  const std::string out = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.exitCode(), 5) << err;
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  size_t listed = 0;  // "[  n][period] name" lines
  for (size_t at = out.find("\n[ "); at != std::string::npos; at = out.find("\n[ ", at + 1)) {
    ++listed;
  }
  EXPECT_GE(listed, 1u) << "the dataset in hand is finished: " << out;
  EXPECT_LT(listed, static_cast<size_t>(kDatasets)) << "no further dataset is opened";
  EXPECT_EQ(LastLine(err).rfind("balance-check: the run stopped before its end: stopped on "
                                "request after ",
                                0),
            0u)
      << err;
}

TEST_F(BatchStatusTest, WithoutARuntimeFolderStandardErrorHoldsOnlyTheToolsLines) {
  inst.AddDataset(Dataset(1, "山田商店 令和5年度"));
  QProcessEnvironment env = JapaneseEnv();
  env.remove("XDG_RUNTIME_DIR");
  testsupport::SharedToolLockTurn turn;
  Result r = Run({"--batch"}, env);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err,
            "status: [残高チェック]をクリックしてください。エラーリストを表示します。\n"
            "status: 接続しました。（SA）\n"
            "status: エラーチェックが終了しました。\n");
}

// The window without a session folder (ssh, a remote desktop without one): the tool's lock is
// /tmp's, where the product's is looked for, and Qt works in a private folder of the user's;
// nothing of Qt's runtime folder is said or made in /tmp.
TEST_F(BatchStatusTest, WithoutARuntimeFolderTheWindowLocksInTmpAndQtSaysNothing) {
  inst.AddDataset(Dataset(1, "山田商店 令和5年度"));
  QProcessEnvironment env = JapaneseEnv(true);
  env.remove("XDG_RUNTIME_DIR");
  const std::string qtDefault =
      "/tmp/runtime-" + std::string(getenv("USER") ? getenv("USER") : "root");
  std::filesystem::remove_all(qtDefault);
  testsupport::SharedToolLockTurn turn;
  // The test looks where the program does: without the variable.
  const testsupport::ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
  const bool session = std::filesystem::exists("/run/user/" + std::to_string(geteuid()));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(BALANCE_CHECK_BIN), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  bool held = false;
  for (int i = 0; i < 200 && !held; ++i) {
    held = platform::NamedLock::Exists("KORAVIK_TOOLS");  // this process has none: /tmp's
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_TRUE(held) << "the window's lock is not /tmp's";
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
  EXPECT_EQ(err.find("QStandardPaths"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(qtDefault));
  if (session) return;  // the session's folder serves both
  struct stat st {};
  ASSERT_EQ(stat((home / ".cache/balance-check/runtime").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(BatchStatusTest, ASilentServerEndsTheAttachWithinTheTimeout) {
  SilentServer server;
  UseServer(server);
  QProcessEnvironment env = JapaneseEnv();
  env.insert("BALANCE_CHECK_CONNECT_TIMEOUT", "2");
  const auto start = std::chrono::steady_clock::now();
  Result r = Run({"--batch"}, env);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_LT(seconds.count(), 20) << "bounded by the timeout, not the client's 180 s";
  EXPECT_NE(r.err.find("が 2 秒以内に応答しませんでした（タイムアウト）。\n"), std::string::npos)
      << r.err;
}

TEST_F(BatchStatusTest, SigtermWhileADatabaseCallHangsEndsTheToolInAFewSeconds) {
  SilentServer server;
  UseServer(server);
  const e2e::Terminated ended = TerminateWhileTheAttachHangs({"--batch"});
  const std::string& err = ended.result.err;
  EXPECT_LT(ended.seconds, 5.0) << "not after the 30 s attach timeout";
  EXPECT_TRUE(ended.normalExit);
  EXPECT_EQ(ended.result.exitCode, 5) << err;
  EXPECT_NE(LastLine(err).find("the run stopped before its end: a termination signal"),
            std::string::npos)
      << err;
}

// However many workers check the datasets, a script sees the same run: exit status, standard
// output and error, the check list's bytes and the error logs (their time stamps aside).
TEST_F(BatchStatusTest, WorkersChangeNothingAScriptSees) {
  std::filesystem::create_directories(home / "tools/bin");
  std::filesystem::copy_file(BALANCE_CHECK_BIN, home / "tools/bin/balance-check");
  for (int rec = 1; rec <= 9; ++rec) {
    RegisteredDataset d = Dataset(rec, ("会社" + std::to_string(rec)).c_str(),
                                  rec % 4 == 0 ? "0" : std::to_string(rec * 100).c_str());
    if (rec == 3) d.createDatabase = false;
    inst.AddDataset(d);
    if (rec == 5 || rec == 8) {
      fixture::FixtureDb::Open(inst.FolderOf(d) + "/VOSKEN.fdb")->Exec("DROP TABLE KAMOKU_SZ");
    }
  }
  auto withoutTimes = [](const std::string& log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      const bool time = line.size() >= 19 && line[4] == '/' && line[13] == ':';
      out += (time ? std::string("<time>") : line) + "\n";
      start = end + 1;
    }
    return out;
  };
  struct Seen {
    int status;
    std::string out, err, report, fbErrorTxt, fbErrorLog;
  };
  auto run = [&](const char* workers) {
    std::filesystem::remove(home / "tools/FB_ERROR.TXT");
    std::filesystem::remove(home / "tools/FB_ERROR.LOG");
    const std::string report = home / ("check-" + std::string(workers) + ".vlm");
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(QString::fromStdString(home / "tools/bin/balance-check"),
            {"--batch", "--workers", workers, "--report", QString::fromStdString(report)});
    EXPECT_TRUE(p.waitForFinished(60000));
    return Seen{p.exitCode(),
                p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString(),
                testsupport::ReadFile(report),
                withoutTimes(testsupport::ReadFile(home / "tools/FB_ERROR.TXT")),
                withoutTimes(testsupport::ReadFile(home / "tools/FB_ERROR.LOG"))};
  };
  const Seen one = run("1");
  EXPECT_EQ(one.status, 4) << one.err;
  EXPECT_NE(one.out.find("会社7"), std::string::npos) << one.out;
  EXPECT_NE(one.fbErrorLog.find(inst.FolderOf(Dataset(8, ""))), std::string::npos);
  ASSERT_FALSE(one.report.empty());
  for (const char* workers : {"2", "4"}) {
    SCOPED_TRACE(workers);
    const Seen many = run(workers);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_TRUE(many.report == one.report) << "the check list's bytes differ";
    EXPECT_EQ(many.fbErrorTxt, one.fbErrorTxt);
    EXPECT_EQ(many.fbErrorLog, one.fbErrorLog);
  }
}

// A dataset and an account whose names hold CR LF and what looks like another dataset's line
// still give one line each on standard output; the JSON document keeps the exact names.
TEST_F(BatchStatusTest, NamesWithLineBreaksStayOnTheirLines) {
  const std::string name = "山田商店\r\n[999][2023/04/01～2024/03/31] 偽のデータ";
  RegisteredDataset d = Dataset(1, name.c_str());
  inst.AddDataset(d);
  fixture::FixtureDb::Open(inst.FolderOf(d) + "/VOSKEN.fdb")
      ->Exec("UPDATE KAMOKUMST SET KNAME = '" + Sjis("普通預金") + "\r\n" + Sjis("[999] 偽") +
             "' WHERE USERCODE = '131'");
  RegisteredDataset gone = Dataset(2, "消えた\n[  3] 偽");
  gone.createDatabase = false;
  inst.AddDataset(gone);
  const Result text = RunBatch();
  EXPECT_EQ(text.exitCode, 4) << text.err;
  EXPECT_EQ(text.out,
            "[ No][会計期間              ] 商号              \n"
            "\n"
            "[  1][2023/04/01～2024/03/31] 山田商店  [999][2023/04/01～2024/03/31] 偽のデータ\n"
            "     [131] 普通預金  [999] 偽\n"
            "\n"
            "[確認できなかったデータ]\n"
            "[  2] 消えた [  3] 偽\n"
            "\n");
  EXPECT_EQ(LastLine(text.err).rfind("balance-check: [  2] 消えた [  3] 偽 could not be checked: "
                                     "the database ",
                                     0),
            0u)
      << "the reason is one line: " << text.err;
  const Result json = Run({"--batch", "--json"}, Env());
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc.at("datasets").at(0).at("name"), name);
  EXPECT_EQ(doc.at("datasets").at(0).at("accounts").at(0).at("name"), "普通預金\r\n[999] 偽");
}

// SIGHUP (a dropped ssh session) ends the run as SIGTERM does: status 5, with the document.
TEST_F(BatchStatusTest, SighupEndsTheRunAsSigtermDoes) {
  constexpr int kDatasets = 40;
  for (int rec = 1; rec <= kDatasets; ++rec) inst.AddDataset(Dataset(rec, "データ"));
  QProcess p;
  std::string err;
  ASSERT_TRUE(e2e::StartUntilConnected(p, BALANCE_CHECK_BIN,
                                       {"--batch", "--json", "--workers", "2"}, Env(), err))
      << "the run did not start: " << err;
  kill(static_cast<pid_t>(p.processId()), SIGHUP);
  ASSERT_TRUE(p.waitForFinished(60000));
  err += p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
  EXPECT_EQ(p.exitCode(), 5) << err;
  const nlohmann::json doc =
      nlohmann::json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_EQ(doc.at("exitStatus"), 5);
  EXPECT_LT(doc.at("datasets").size(), static_cast<size_t>(kDatasets));
  EXPECT_NE(LastLine(err).find("stopped on request"), std::string::npos) << err;
}

// Findings that cannot reach standard output (a full disk, a closed descriptor, a reader gone)
// end with status 5 and a reason, never as a run that went well, and never by SIGPIPE.
TEST_F(BatchStatusTest, StandardOutputThatCannotBeWrittenIsAFailure) {
  inst.AddDataset(Dataset(1, "山田商店 令和5年度"));
  const std::string err = home / "err.txt";
  const std::string program = BALANCE_CHECK_BIN;
  const struct {
    const char* name;
    std::string command;
    const char* why;
  } cases[] = {
      {"/dev/full", "exec '" + program + "' --batch >/dev/full", "No space left on device"},
      {"closed", "exec '" + program + "' --batch >&-", "Bad file descriptor"},
      {"a reader gone", "'" + program + "' --batch | true; exit ${PIPESTATUS[0]}", "Broken pipe"},
      {"/dev/full, JSON", "exec '" + program + "' --batch --json >/dev/full",
       "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess p;
    p.setProcessEnvironment(Env());
    p.setStandardErrorFile(QString::fromStdString(err));
    p.start("bash", {"-c", QString::fromStdString(c.command)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string text = testsupport::ReadFile(err);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 5) << text;
    EXPECT_EQ(LastLine(text),
              std::string("balance-check: standard output could not be written: ") + c.why)
        << text;
  }
}

// The server freezes in the middle of a run over 30 datasets (a relay in front of the real
// server stops passing anything): the datasets in work fail at the wire time-out, the first
// attachments after it at the connect time-out, and every later dataset at once with the same
// reason, so the run ends within a few time-outs instead of one per dataset.
TEST_F(BatchStatusTest, AServerThatFreezesMidRunIsWaitedForOnce) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
  constexpr int kDatasets = 30;
  for (int rec = 1; rec <= kDatasets; ++rec) inst.AddDataset(Dataset(rec, "データ"));
  testsupport::GiveFolderToServer(programData.path());
  testsupport::FreezingProxy relay;
  WriteIni("[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=localhost/" +
           std::to_string(relay.Port()) + "\r\nSYSDIR=" + inst.SystemFolder() + "\r\n");
  QProcessEnvironment env = Env();
  env.insert("BALANCE_CHECK_CONNECT_TIMEOUT", "2");
  env.insert("BALANCE_CHECK_WIRE_TIMEOUT", "2");
  QProcess p;
  std::string err;
  ASSERT_TRUE(e2e::StartUntilConnected(p, BALANCE_CHECK_BIN,
                                       {"--batch", "--json", "--workers", "2"}, env, err))
      << "the run did not start: " << err;
  // Frozen once the system database and a few datasets have been attached through it.
  for (int waited = 0; relay.Accepted() < 1 + 4 && waited < 30000; waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  relay.Freeze();
  const auto frozen = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.waitForFinished(120000));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - frozen).count();
  err += p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 4) << err;
  EXPECT_LT(seconds, 12) << "a few 2 s time-outs, not one per dataset";
  const nlohmann::json doc = nlohmann::json::parse(p.readAllStandardOutput().toStdString());
  std::map<std::string, int> reasons;
  int unchecked = 0;
  for (const nlohmann::json& d : doc.at("datasets")) {
    if (d.at("state") != "unchecked") continue;
    ++unchecked;
    ++reasons[d.at("reason").get<std::string>()];
  }
  EXPECT_GE(unchecked, 20) << "the freeze came while most datasets were still to be checked";
  int most = 0;
  for (const auto& [reason, count] : reasons) most = std::max(most, count);
  EXPECT_GE(most, unchecked - 4) << "all but those in work at the freeze share one reason";
}

// A signal while a call hangs on a server frozen mid-run: the tool ends within its grace
// period and still writes the findings of the datasets checked before the freeze, as text and
// as a document.
TEST_F(BatchStatusTest, ASignalWhileTheServerIsFrozenMidRunWritesTheFindingsSoFar) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
  for (int rec = 1; rec <= 30; ++rec) inst.AddDataset(Dataset(rec, "データ"));
  testsupport::GiveFolderToServer(programData.path());
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    testsupport::FreezingProxy relay;
    WriteIni("[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=localhost/" +
             std::to_string(relay.Port()) + "\r\nSYSDIR=" + inst.SystemFolder() + "\r\n");
    QProcessEnvironment env = Env();
    env.insert("BALANCE_CHECK_WIRE_TIMEOUT", "120");  // only the signal ends the wait
    QStringList args = {"--batch", "--workers", "1"};
    if (json) args << "--json";
    QProcess p;
    std::string err;
    ASSERT_TRUE(e2e::StartUntilConnected(p, BALANCE_CHECK_BIN, args, env, err)) << err;
    // The system database and three datasets attached: two of them are finished.
    for (int waited = 0; relay.Accepted() < 1 + 3 && waited < 30000; waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    relay.Freeze();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    err += p.readAllStandardError().toStdString();
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 5) << err;
    EXPECT_NE(LastLine(err).find("a termination signal"), std::string::npos) << err;
    int withFindings = 0;
    if (json) {
      const nlohmann::json doc = nlohmann::json::parse(out, nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << out;
      EXPECT_EQ(doc.at("complete"), false);
      for (const nlohmann::json& d : doc.at("datasets"))
        withFindings += d.at("state") == "findings";
    } else {
      for (size_t at = out.find("\n[ "); at != std::string::npos; at = out.find("\n[ ", at + 1)) {
        ++withFindings;
      }
    }
    EXPECT_GE(withFindings, 2) << out;
    EXPECT_LT(withFindings, 30) << out;
  }
}

namespace {

// A local socket that accepts connections (the kernel does, into its backlog) and never
// answers: a print scheduler that hangs.
class HungScheduler {
 public:
  explicit HungScheduler(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 64);
  }
  ~HungScheduler() { close(fd_); }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

// A print system that accepts and never answers: the check list is still kept as a file and
// drawn into a PDF (the print system is not asked for them), printing ends with status 3 and a
// reason after a bounded wait, and a signal while it waits ends the run with status 5 within a
// few seconds, its document written.
TEST_F(BatchStatusTest, AHungPrintSystemHoldsNothingUp) {
  inst.AddDataset(Dataset(1, "山田商店 令和5年度"));
  HungScheduler scheduler(runtime / "cups.sock");
  QProcessEnvironment env = Env();
  env.insert("CUPS_SERVER", QString::fromStdString(runtime / "cups.sock"));
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  Result r = Run({"--batch", "--report", QString::fromStdString(home / "check.vlm"), "--pdf",
                  QString::fromStdString(home / "check.pdf")},
                 env);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 4);
  EXPECT_FALSE(testsupport::ReadFile(home / "check.vlm").empty());
  EXPECT_EQ(testsupport::ReadFile(home / "check.pdf").rfind("%PDF", 0), 0u);

  start = Clock::now();
  r = Run({"--batch", "--print", "PDF"}, env);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 15);
  EXPECT_EQ(LastLine(r.err), "balance-check: the check list was not printed: the print system at " +
                                 runtime / "cups.sock" + " does not answer within 5 s");
  EXPECT_NE(r.out.find("山田商店"), std::string::npos) << "the findings still come";
  start = Clock::now();
  r = e2e::RunRaw(VLM_RENDER_BIN, {"--print", "PDF", home / "check.vlm"},
                  {"LANG=en_US.UTF-8", "HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                   "CUPS_SERVER=" + runtime / "cups.sock"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 15);
  EXPECT_EQ(r.err, "vlm-render: " + home / "check.vlm" + " was not printed: the print system at " +
                       runtime / "cups.sock" + " does not answer within 5 s\n");

  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(BALANCE_CHECK_BIN), {"--batch", "--json", "--print", "PDF"});
  ASSERT_TRUE(p.waitForStarted());
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  start = Clock::now();
  kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 6);
  EXPECT_EQ(p.exitCode(), 5);
  const nlohmann::json doc =
      nlohmann::json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_EQ(doc.at("exitStatus"), 5);
}
