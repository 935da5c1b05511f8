// balance-check --batch --json: one document on standard output that its schema accepts and
// that says what the text output says (findings, datasets not checked, status and reasons).
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "e2e/ProgramTest.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/TestSystem.h"

using fixture::RegisteredDataset;
using nlohmann::json;
using platform::Sjis;

namespace {

// What the text output and the document both tell: "rec|period|name" of each dataset with
// findings, followed by its "user|name" accounts, then "unchecked rec|name" lines.
using Told = std::vector<std::string>;

// Reads the text output line by line into the same "rec|period|name", "user|name" and "unchecked
// rec|name" entries that ToldByDocument builds, so the two can be compared as whole lists. For
// example, "[  1][2023/04/01～2024/03/31] 会社1" becomes "1|2023/04/01～2024/03/31|会社1". Lines that
// match none of the patterns are skipped.
Told ToldByText(const std::string& out) {
  // A dataset line has a space-padded number in brackets, then the period in a second pair of
  // brackets, then a space and the name.
  static const std::regex dataset(R"(^\[ *(\d+)\]\[([^\]]*)\] (.*)$)");
  // An account line is indented by exactly five spaces, and its name part keeps any " (department
  // ...)" suffix.
  static const std::regex account(R"(^     \[([^\]]*)\] (.*)$)");
  // An unchecked line has only the padded number in brackets. Before the heading, such a line
  // matches neither other pattern, so it is ignored.
  static const std::regex unchecked(R"(^\[ *(\d+)\] (.*)$)");
  Told told;
  bool inUnchecked = false;
  std::istringstream in(out);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    // Once this heading has been seen the flag stays set, so every later line shaped like an
    // unchecked entry counts as one.
    if (line == "[確認できなかったデータ]") {
      inUnchecked = true;
    } else if (inUnchecked && std::regex_match(line, m, unchecked)) {
      told.push_back("unchecked " + m[1].str() + "|" + m[2].str());
    } else if (std::regex_match(line, m, dataset)) {
      told.push_back(m[1].str() + "|" + m[2].str() + "|" + m[3].str());
    } else if (std::regex_match(line, m, account)) {
      told.push_back(m[1].str() + "|" + m[2].str());
    }
  }
  return told;
}

// Removes every ASCII space and every full-width space, so "2023/04/01 ～ 2024/03/31" becomes
// "2023/04/01～2024/03/31" before it is compared with the period in the text.
std::string WithoutBlanks(std::string text) {
  for (const std::string blank : {" ", "　"}) {
    // After an erase, the search restarts at the same position, so blanks that follow one another
    // are all removed.
    for (size_t at = text.find(blank); at != std::string::npos; at = text.find(blank, at)) {
      text.erase(at, blank.size());
    }
  }
  return text;
}

// Walks the document's datasets in order. Each "findings" dataset adds its entry followed by its
// accounts, and "unchecked" datasets are collected apart. Every other state adds nothing, just as
// the text lists only those two kinds.
Told ToldByDocument(const json& doc) {
  Told told, unchecked;
  for (const json& d : doc.at("datasets")) {
    const std::string rec = std::to_string(d.at("rec").get<int>());
    const std::string state = d.at("state");
    if (state == "findings") {
      told.push_back(rec + "|" + WithoutBlanks(d.at("period").get<std::string>()) + "|" +
                     d.at("name").get<std::string>());
      for (const json& a : d.at("accounts")) {
        // The text names a department other than the whole company's ("000"), in English here.
        const std::string department = a.at("department").get<std::string>();
        // A department made only of zeros and spaces (e.g. "000") adds no suffix, while "010" adds
        // " (department 010)".
        told.push_back(a.at("userCode").get<std::string>() + "|" + a.at("name").get<std::string>() +
                       (department.find_first_not_of("0 ") == std::string::npos
                            ? ""
                            : " (department " + department + ")"));
      }
    } else if (state == "unchecked") {
      unchecked.push_back("unchecked " + rec + "|" + d.at("name").get<std::string>());
    }
  }
  // Unchecked entries go last, because in the text they come under their own heading after all the
  // findings.
  told.insert(told.end(), unchecked.begin(), unchecked.end());
  return told;
}

// The "balance-check: " lines of standard error, without the prefix.
std::vector<std::string> ReasonLines(const std::string& err) {
  std::vector<std::string> reasons;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 is a prefix test, and 15 is the length of "balance-check: ".
    if (line.rfind("balance-check: ", 0) == 0) reasons.push_back(line.substr(15));
  }
  return reasons;
}

class JsonOutputTest : public ProgramTest {
 protected:
  // Each test builds its installation inside the fixture's own programData folder.
  fixture::Installation inst{programData.path()};

  // The name is converted with Sjis before it goes into the fixture. ownBalance defaults to "100".
  RegisteredDataset Dataset(int rec, const char* name, const char* ownBalance = "100") {
    return fixture::SampleDataset(rec, Sjis(name), ownBalance);
  }

  // Runs the text and the JSON check on the same installation and holds them side by side:
  // one document the schema accepts, telling what the text tells with the same status,
  // reasons and standard error.
  json RunBoth(const QProcessEnvironment& env, const QStringList& more = {}) {
    // Both runs get identical arguments and environment; only --json differs, so any difference in
    // what they tell comes from the output format.
    const Result text = Run(QStringList{"--batch"} + more, env);
    const Result doc = Run(QStringList{"--batch", "--json"} + more, env);
    EXPECT_EQ(SchemaErrors(doc.out), "") << doc.out;
    // Parsing without exceptions yields a discarded value on bad input, which the next lines test
    // for.
    json parsed = json::parse(doc.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << doc.out;
    // Returning early keeps the .at() calls below from throwing on a discarded value.
    if (parsed.is_discarded()) return json::object();
    EXPECT_EQ(doc.exitCode, text.exitCode) << doc.err;
    // The exitStatus field must equal the status the process actually ended with.
    EXPECT_EQ(parsed.at("exitStatus"), doc.exitCode);
    EXPECT_EQ(doc.err, text.err) << "standard error is the same with and without --json";
    // The document's reasons are exactly the prefixed standard-error lines, in order and with the
    // prefix stripped.
    EXPECT_EQ(parsed.at("reasons").get<std::vector<std::string>>(), ReasonLines(doc.err));
    EXPECT_EQ(ToldByDocument(parsed), ToldByText(text.out)) << text.out;
    // The times are compared as strings.
    EXPECT_LE(parsed.at("started").get<std::string>(), parsed.at("ended").get<std::string>());
    return parsed;
  }
};

// Returns the first dataset with this rec. When there is none, it records a non-fatal failure and
// returns an empty object; a later .at() on that object throws, and gtest reports the throw as a
// test failure.
json Find(const json& doc, int rec) {
  for (const json& d : doc.at("datasets")) {
    if (d.at("rec") == rec) return d;
  }
  ADD_FAILURE() << "no dataset " << rec;
  return json::object();
}

}  // namespace

// Every state a dataset can end in, through the embedded engine and through the server.
TEST_F(JsonOutputTest, EveryStateAgreesWithTheTextThroughTheEngineAndTheServer) {
  std::vector<RegisteredDataset> all;
  // The setup gives the expected states: rec 3 (own balance "0") is checked, recs 1 and 8 have
  // findings, recs 2, 4 and 5 are unchecked, rec 6 is skipped and rec 7 is not concerned. These
  // match the summary counts below.
  for (int rec = 1; rec <= 8; ++rec) {
    RegisteredDataset d = Dataset(rec, ("会社" + std::to_string(rec)).c_str(),
                                  rec == 3 ? "0" : std::to_string(rec * 100).c_str());
    if (rec == 1) {
      // The same account listed once per department.
      for (const fixture::Balance& b : fixture::AccountWithSubAccounts("1130", "70", "010")) {
        d.balances.push_back(b);
      }
    }
    if (rec == 4) d.createDatabase = false;
    if (rec == 6) d.info.enttext = " ";
    if (rec == 7) d.info.versions = {{5, 2, 1}};
    inst.AddDataset(d);
    all.push_back(d);
  }
  // all[1] is rec 2 (emptied ACCDEF1, failing at accounting-information) and all[4] is rec 5 (no
  // KAMOKU_SZ, failing at opening-balances).
  fixture::FixtureDb::Open(inst.FolderOf(all[1]) + "/VOSKEN.fdb")->Exec("DELETE FROM ACCDEF1");
  fixture::FixtureDb::Open(inst.FolderOf(all[4]) + "/VOSKEN.fdb")->Exec("DROP TABLE KAMOKU_SZ");

  // "0" runs the embedded engine and "1" runs through the server. If no server answers, the skip
  // comes after the embedded pass has already run and been checked.
  for (const char* connect : {"0", "1"}) {
    SCOPED_TRACE(connect);
    const bool server = std::string(connect) == "1";
    if (server) {
      if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
      testsupport::GiveFolderToServer(programData.path());
    }
    inst.WriteIni(connect);
    const json doc = RunBoth(Env());
    EXPECT_EQ(doc.at("exitStatus"), 4);
    // In local mode the host is JSON null rather than an absent key.
    EXPECT_EQ(doc.at("installation"), json({{"mode", server ? "server" : "local"},
                                            {"configurationFile", inst.IniPath()},
                                            {"systemFolder", inst.SystemFolder()},
                                            {"host", server ? json("localhost") : json(nullptr)}}));
    EXPECT_EQ(doc.at("registered"), 8);
    EXPECT_EQ(doc.at("complete"), true);
    // Without --report or --pdf, the document has no checkList key at all.
    EXPECT_FALSE(doc.contains("checkList"));
    EXPECT_EQ(doc.at("summary"), json({{"checked", 1},
                                       {"findings", 2},
                                       {"unchecked", 3},
                                       {"not-concerned", 1},
                                       {"skipped", 1},
                                       {"not-selected", 0}}));
    ASSERT_EQ(doc.at("datasets").size(), 8u);

    const json first = Find(doc, 1);
    EXPECT_EQ(first.at("state"), "findings");
    EXPECT_EQ(first.at("name"), "会社1");
    EXPECT_EQ(first.at("tradeName"), "株式会社 山田商店");
    EXPECT_EQ(first.at("period"), "2023/04/01 ～ 2024/03/31");
    EXPECT_EQ(first.at("dataPath"), inst.FolderOf(all[0]));
    EXPECT_EQ(first.at("dataVersion"), "6.0.0");
    EXPECT_EQ(first.at("accounts"),
              json::parse(R"([{"userCode": "131", "name": "普通預金", "department": "000"},
                              {"userCode": "131", "name": "普通預金", "department": "010"}])"));
    EXPECT_EQ(Find(doc, 3).at("state"), "checked");
    EXPECT_EQ(Find(doc, 8).at("state"), "findings");

    const struct {
      int rec;
      const char* failedAt;
      const char* reasonHas;
      size_t messages;
    } unchecked[] = {
        {2, "accounting-information", "", 1},
        {4, "connection", "VOSKEN.fdb", 0},
        {5, "opening-balances", "KAMOKU_SZ", 1},
    };
    for (const auto& u : unchecked) {
      SCOPED_TRACE(u.rec);
      const json d = Find(doc, u.rec);
      EXPECT_EQ(d.at("state"), "unchecked");
      EXPECT_EQ(d.at("failedAt"), u.failedAt);
      EXPECT_NE(d.at("reason").get<std::string>().find(u.reasonHas), std::string::npos)
          << d.at("reason");
      EXPECT_EQ(d.at("messages").size(), u.messages);
      if (u.messages > 0) {
        // When a box was shown, the reason is the text of the first box.
        EXPECT_EQ(d.at("reason"), d.at("messages")[0].at("text")) << "the message says why";
        EXPECT_EQ(d.at("messages")[0].at("caption"), "エラー");
      }
    }
    EXPECT_EQ(Find(doc, 6).at("state"), "skipped");
    EXPECT_EQ(Find(doc, 6).at("dataVersion"), nullptr);
    EXPECT_EQ(Find(doc, 7).at("state"), "not-concerned");
    EXPECT_EQ(Find(doc, 7).at("dataVersion"), "5.2.1");
  }
}

TEST_F(JsonOutputTest, TheDemoInstallationAgreesWithTheTextAndAskedForTheCheckList) {
  const QProcessEnvironment env = DemoEnv();
  // DemoEnv can record a failure while preparing the demo, and the test stops then.
  if (HasFailure()) return;
  const json doc = RunBoth(env, {"--report", QString::fromStdString(home / "check.vlm")});
  EXPECT_EQ(doc.at("exitStatus"), 4);
  EXPECT_EQ(doc.at("summary").at("findings"), 4);
  EXPECT_EQ(doc.at("checkList"), json({{"printFile", home / "check.vlm"},
                                       {"pdfFile", nullptr},
                                       {"printQueue", nullptr},
                                       {"written", true}}));
  // The list written to check.vlm must be more than a stub of 1000 bytes or less.
  EXPECT_GT(std::filesystem::file_size(home / "check.vlm"), 1000u);
  // The shared dataset not locked for sharing is named, though the list leaves it out.
  EXPECT_EQ(doc.at("summary").at("not-selected"), 1);
  // The not-selected dataset is expected last in the datasets array, and its accounts are an empty
  // array, not a missing key.
  const json& last = doc.at("datasets").back();
  EXPECT_EQ(last.at("state"), "not-selected");
  EXPECT_EQ(last.at("name"), "大阪支店 令和5年度");
  EXPECT_EQ(last.at("accounts"), json::array());

  // A check list that cannot be written is said so, beside the findings.
  const std::string missing = home / "no/such/folder/check.pdf";
  // The PDF path lies under folders that do not exist, so the list cannot be written, yet the
  // findings are still reported.
  const json unwritten = RunBoth(env, {"--pdf", QString::fromStdString(missing)});
  EXPECT_EQ(unwritten.at("checkList").at("written"), false);
  EXPECT_EQ(unwritten.at("summary").at("findings"), 4);
}

TEST_F(JsonOutputTest, AnEndAtStartUpIsADocumentWithoutDatasets) {
  SilentServer server;
  UseServer(server);
  QProcessEnvironment env = JapaneseEnv();
  // The timeout is 2 seconds, matching the "2 秒以内" expected in standard error below.
  env.insert("BALANCE_CHECK_CONNECT_TIMEOUT", "2");
  const Result r = Run({"--batch", "--json"}, env);
  // Status 2 is the start-up end. Here the silent server never answers within the connect timeout.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(SchemaErrors(r.out), "") << r.out;
  const json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc.at("exitStatus"), 2);
  EXPECT_EQ(doc.at("installation").at("mode"), "server");
  EXPECT_EQ(doc.at("installation").at("host"), "localhost/" + std::to_string(server.Port()));
  // The catalogue was never read, so the registered count is null and datasets is empty.
  EXPECT_EQ(doc.at("registered"), nullptr);
  EXPECT_EQ(doc.at("complete"), false);
  EXPECT_EQ(doc.at("datasets"), json::array());
  // The document's reason is the stable English one; standard error tells the operator.
  const std::string host = "localhost/" + std::to_string(server.Port());
  // The reason in the document is fixed English text, while the operator sees the Japanese timeout
  // message on standard error.
  EXPECT_EQ(doc.at("reasons"),
            json::array({"ended at start-up: the system database " + host +
                         ":/srv/corvant/VOSKENDEF.FDB cannot be opened: connection rejected by "
                         "remote interface"}));
  EXPECT_NE(r.err.find("balance-check: データベースサーバー " + host +
                       " が 2 秒以内に応答しませんでした（タイムアウト）。\n"),
            std::string::npos)
      << r.err;
}

TEST_F(JsonOutputTest, ASignalWhileADatabaseCallHangsStillGivesOneDocument) {
  SilentServer server;
  UseServer(server);
  // The signal comes while the attach to the silent server hangs.
  const e2e::Terminated ended = TerminateWhileTheAttachHangs({"--batch", "--json"});
  const std::string& out = ended.result.out;
  EXPECT_EQ(ended.result.exitCode, 5);
  EXPECT_EQ(SchemaErrors(out), "") << out;
  const json doc = json::parse(out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << out;
  EXPECT_EQ(doc.at("exitStatus"), 5);
  EXPECT_EQ(doc.at("complete"), false);
  // The last reason names the termination signal as the cause of the stop.
  EXPECT_NE(doc.at("reasons").back().get<std::string>().find("a termination signal"),
            std::string::npos);
}
