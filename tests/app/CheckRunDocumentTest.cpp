// The batch check's JSON document built from what a run came to.
#include "app/CheckRunDocument.h"

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "app/Form1.h"
#include "core/SystemDef.h"
#include "platform/Cp932.h"
#include "support/TestSystem.h"

using nlohmann::json;
using platform::Sjis;

namespace {

// Builds an unchecked visit of REC 3 with a fixed name, failed at stage with the given why and
// message boxes.
app::TDatasetVisit Unchecked(app::TCheckStage stage, std::string why,
                             std::vector<app::TDatasetVisit::TBox> boxes) {
  app::TDatasetVisit v;
  v.REC = 3;
  v.Name = Sjis("田中建設");
  v.State = app::TDatasetState::Unchecked;
  v.FailedAt = stage;
  v.Why = std::move(why);
  v.Boxes = std::move(boxes);
  return v;
}

// Parsing the document makes any output that is not valid JSON throw inside the test.
json Document(const app::CheckRunFacts& facts) {
  return json::parse(app::CheckRunDocument(facts));
}

}  // namespace

TEST(CheckRunDocumentTest, TimesAreLocalWithMillisecondsAndTheOffset) {
  struct ZoneBack {
    // zoneBack is declared before the ScopedEnv variables, so it is destroyed after they put TZ
    // back, and tzset then picks up the restored zone.
    ~ZoneBack() { tzset(); }  // after the variables below have put TZ back
  } zoneBack;
  testsupport::ScopedEnv tz("TZ", "Asia/Tokyo");
  tzset();
  const auto time = std::chrono::system_clock::from_time_t(1765584000) +  // 2025-12-13 00:00 UTC
                    std::chrono::milliseconds(7);
  // The same instant comes out as local time with its milliseconds and the zone's offset: +09:00
  // in Tokyo, +00:00 in UTC, and -03:30 in St. John's, a zone whose offset is not a whole hour.
  EXPECT_EQ(app::IsoTime(time), "2025-12-13T09:00:00.007+09:00");
  testsupport::ScopedEnv utc("TZ", "UTC");
  tzset();
  EXPECT_EQ(app::IsoTime(time), "2025-12-13T00:00:00.007+00:00");
  testsupport::ScopedEnv west("TZ", "America/St_Johns");  // a half-hour offset
  tzset();
  EXPECT_EQ(app::IsoTime(time), "2025-12-12T20:30:00.007-03:30");
}

// A dataset that could not be checked says why: its connection's failure, else what its
// messages said (their lines joined by LF), else where it failed.
TEST(CheckRunDocumentTest, TheReasonOfADatasetNotChecked) {
  using Stage = app::TCheckStage;
  // A reason comes from the first that is present: Why; the boxes' texts with CRLF and lone CR
  // made LF and joined by LF, captions left out; the stage's own phrase; or that phrase with
  // ReadError after a colon. failedAt names the stage in lower case with hyphens.
  const struct {
    app::TDatasetVisit visit;
    std::string reason, failedAt;
  } cases[] = {
      {Unchecked(Stage::Connection, "unavailable database", {}), "unavailable database",
       "connection"},
      {Unchecked(
           Stage::OpeningBalances, "",
           {{Sjis("エラー"), Sjis("残高チェック\r\nErrCode<335544569>")}, {Sjis("情報"), "a\rb"}}),
       "残高チェック\nErrCode<335544569>\na\nb", "opening-balances"},
      {Unchecked(Stage::AccountingInformation, "", {}),
       "the accounting information could not be read", "accounting-information"},
      {Unchecked(Stage::OpeningBalances, "", {}), "the opening balances could not be read",
       "opening-balances"},
      // A read whose database error no box showed gives the engine's words.
      {[] {
         app::TDatasetVisit v = Unchecked(Stage::AccountingInformation, "", {});
         v.ReadError = "Table unknown; ACCDEF1";
         return v;
       }(),
       "the accounting information could not be read: Table unknown; ACCDEF1",
       "accounting-information"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::vector<app::TDatasetVisit> datasets = {c.visit};
    app::CheckRunFacts facts;
    facts.datasets = &datasets;
    const json doc = Document(facts);
    const json& d = doc.at("datasets").at(0);
    EXPECT_EQ(d.at("state"), "unchecked");
    EXPECT_EQ(d.at("reason"), c.reason);
    EXPECT_EQ(d.at("failedAt"), c.failedAt);
    EXPECT_EQ(d.at("name"), "田中建設");
    // Every box is listed under messages, whether or not its text made the reason.
    EXPECT_EQ(d.at("messages").size(), c.visit.Boxes.size());
  }
}

// Entries with REC -1 are left out of datasets but still count toward complete. Here 3 entries
// against a Total of 3 give true.
TEST(CheckRunDocumentTest, SlotsNoDatasetFilledAreNotListedButCountAsGoneThrough) {
  app::TCheckRunOutcome run;
  run.Total = 3;
  app::TDatasetVisit checked;
  checked.REC = 1;
  checked.State = app::TDatasetState::Checked;
  app::TDatasetVisit slot;  // a row of the list the selection left out
  slot.REC = -1;
  run.Datasets = {checked, slot, slot};
  app::CheckRunFacts facts;
  facts.run = &run;
  facts.datasets = &run.Datasets;
  json doc = Document(facts);
  EXPECT_EQ(doc.at("datasets").size(), 1u);
  EXPECT_EQ(doc.at("registered"), 3);
  EXPECT_EQ(doc.at("complete"), true);
  EXPECT_EQ(doc.at("summary").at("checked"), 1);
  EXPECT_EQ(doc.at("summary").at("skipped"), 0);

  // Two entries of three give false.
  run.Datasets.pop_back();  // the run ended before the last entry
  EXPECT_EQ(Document(facts).at("complete"), false);
  run.Datasets.push_back(slot);
  // With all three entries back, Stopped alone makes the run incomplete.
  run.Stopped = true;
  EXPECT_EQ(Document(facts).at("complete"), false);
}

TEST(CheckRunDocumentTest, TheInstallationIsUnknownBeforeTheConfigurationIsRead) {
  const core::TSystemDef saved = core::SystemDef;
  const uint8_t savedMode = core::ConnectMode;
  // A default SystemDef stands for a configuration not yet read, and all four installation fields
  // come out as null.
  core::SystemDef = core::TSystemDef();
  app::CheckRunFacts facts;
  facts.installation = app::CurrentInstallation();
  EXPECT_EQ(Document(facts).at("installation"), json({{"mode", nullptr},
                                                      {"configurationFile", nullptr},
                                                      {"systemFolder", nullptr},
                                                      {"host", nullptr}}));
  core::SystemDef.IniFileName = "/p/ZEDEDAZIDAVU.INI";
  core::SystemDef.SysDbDir = Sjis("/p/データ");
  core::SystemDef.HostName = "db.example/3050";
  core::ConnectMode = core::kConnectServer;
  facts.installation = app::CurrentInstallation();
  EXPECT_EQ(Document(facts).at("installation"), json({{"mode", "server"},
                                                      {"configurationFile", "/p/ZEDEDAZIDAVU.INI"},
                                                      {"systemFolder", "/p/データ"},
                                                      {"host", "db.example/3050"}}));
  core::ConnectMode = core::kConnectLocal;
  facts.installation = app::CurrentInstallation();
  // In local mode the host is null even though HostName is still set.
  EXPECT_EQ(Document(facts).at("installation").at("host"), nullptr) << "no host in LOCAL mode";
  // Every check above is an EXPECT, so these restoring lines run even when one fails.
  core::SystemDef = saved;
  core::ConnectMode = savedMode;
}

// Texts from the databases and names from the command line may be anything: the document
// stays valid UTF-8 JSON, with U+FFFD where a byte means nothing.
TEST(CheckRunDocumentTest, HostileTextsGiveAValidDocument) {
  app::TDatasetVisit v;
  v.REC = 1;
  v.State = app::TDatasetState::Findings;
  // The name ends with a lead byte that has no trail byte, and its 0xFF byte has no meaning, so
  // U+FFFD (EF BF BD) must appear.
  v.Name = std::string("\x82\xA0\xFF\x80", 4) + "a\x82";  // a lead byte without its trail last
  v.TradeName = std::string("tab\tnul\0bell\x07quote\"back\\", 25);
  v.DataPath = "\xFD\xFE";
  v.Accounts = {{"\x81", "\x1B[31m", std::string(1, '\0')}};
  v.Boxes = {{"\xFC", "\r\r\n\x82"}};
  const std::vector<app::TDatasetVisit> datasets = {v};
  app::CheckRunFacts facts;
  facts.datasets = &datasets;
  facts.checkList = app::CheckListFacts{"/tmp/caf\xE9.vlm", "\xFF\xFE.pdf", "", false};
  facts.reasons = {"cannot write \xC3"};
  const std::string text = app::CheckRunDocument(facts);
  const json doc = json::parse(text);  // throws on anything but valid UTF-8 JSON
  const json& d = doc.at("datasets").at(0);
  EXPECT_NE(d.at("name").get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
  // The tab, NUL, BEL, quote and backslash pass through the JSON escaping and come back as the
  // same 25 bytes.
  EXPECT_EQ(d.at("tradeName"), std::string("tab\tnul\0bell\x07quote\"back\\", 25));
  // The lone 0xE9 byte in the path becomes U+FFFD while the rest of the path is kept.
  EXPECT_EQ(doc.at("checkList").at("printFile"), "/tmp/caf\xEF\xBF\xBD.vlm");
  EXPECT_EQ(doc.at("reasons").at(0), "cannot write \xEF\xBF\xBD");
  // "\r\r\n" comes out as "\n\n": the lone CR and the CRLF each become one LF.
  EXPECT_EQ(d.at("messages").at(0).at("text").get<std::string>().substr(0, 2), "\n\n");
}
