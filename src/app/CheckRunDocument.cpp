/*
 * Builds the JSON document a batch check run writes. `CheckRunDocument` takes the finished visits,
 * drops the empty catalogue slots and appends the entries left unselected. It counts them all by
 * state for the summary and turns each into an object through `Dataset`, which uses `Reason` for
 * unchecked ones. CP932 texts become UTF-8, and `Text` turns empty ones into null.
 * `CurrentInstallation` and `IsoTime` supply the installation block and the timestamps.
 */
#include "app/CheckRunDocument.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "app/Form1.h"
#include "core/SystemDef.h"
#include "platform/BatchDialogs.h"
#include "platform/Cp932.h"
#include "platform/Version.h"

namespace app {
namespace {

// Keys in the order a reader looks for them.
using json = nlohmann::ordered_json;

// A CP932 text as a JSON string; empty as null.
json Text(const std::string& cp932) {
  if (cp932.empty()) return nullptr;
  return platform::Cp932ToUtf8(cp932);
}

// A box's text with its line breaks (CR LF, CR or LF) as LF.
std::string Lines(const std::string& cp932) {
  return platform::Cp932ToUtf8(platform::BatchDialogs::LfBreaks(cp932));
}

// Any mode other than server or SBC is reported as "local".
const char* ModeName(uint8_t mode) {
  switch (mode) {
    case core::kConnectServer:
      return "server";
    case core::kConnectSbc:
      return "sbc";
    default:
      return "local";
  }
}

const char* StateName(TDatasetState state) {
  switch (state) {
    case TDatasetState::Skipped:
      return "skipped";
    case TDatasetState::Checked:
      return "checked";
    case TDatasetState::Findings:
      return "findings";
    case TDatasetState::Unchecked:
      return "unchecked";
    case TDatasetState::NotConcerned:
      return "not-concerned";
    case TDatasetState::NotSelected:
      return "not-selected";
  }
  // Reached only for a value outside the enum, which is then reported as unchecked.
  return "unchecked";
}

const char* StageName(TCheckStage stage) {
  switch (stage) {
    case TCheckStage::Connection:
      return "connection";
    case TCheckStage::AccountingInformation:
      return "accounting-information";
    case TCheckStage::OpeningBalances:
      return "opening-balances";
    case TCheckStage::None:
      break;
  }
  // `None`, and any value outside the enum, both give "connection".
  return "connection";
}

// Why a dataset could not be checked: its connection's failure, else what its boxes said.
std::string Reason(const TDatasetVisit& v) {
  // Precedence: a connection failure's text first, then everything the boxes said, and only then a
  // fixed sentence naming the failed stage.
  if (!v.Why.empty()) return Lines(v.Why);
  std::string said;
  for (const TDatasetVisit::TBox& box : v.Boxes) {
    // Boxes are joined by one LF. Example: boxes "A" and "B" give "A\nB".
    said += (said.empty() ? "" : "\n") + Lines(box.Text);
  }
  if (!said.empty()) return said;
  const std::string what = v.FailedAt == TCheckStage::OpeningBalances
                               ? "the opening balances could not be read"
                               : "the accounting information could not be read";
  // A read whose error no box showed still says what the engine said.
  return v.ReadError.empty() ? what : what + ": " + platform::Cp932ToUtf8(v.ReadError);
}

json Dataset(const TDatasetVisit& v) {
  json d = {{"rec", v.REC},
            {"name", Text(v.Name)},
            {"tradeName", Text(v.TradeName)},
            {"period", Text(v.Period)},
            {"dataPath", Text(v.DataPath)},
            {"state", StateName(v.State)}};
  // Example: major 6, minors 1 and 2 give "6.1.2". The value is null when the accounting
  // information was never read.
  d["dataVersion"] = v.VersionRead
                         ? json(std::to_string(v.VerMajor) + "." + std::to_string(v.VerMinor1) +
                                "." + std::to_string(v.VerMinor2))
                         : json(nullptr);
  // Only unchecked datasets get `failedAt` and `reason`; every other state leaves both keys out.
  if (v.State == TDatasetState::Unchecked) {
    d["failedAt"] = StageName(v.FailedAt);
    d["reason"] = Reason(v);
  }
  // `accounts` and `messages` are always present, as empty arrays when there is nothing to list.
  json accounts = json::array();
  for (const TFoundAccount& a : v.Accounts) {
    accounts.push_back({{"userCode", platform::Cp932ToUtf8(a.UserCode)},
                        {"name", platform::Cp932ToUtf8(a.Name)},
                        {"department", platform::Cp932ToUtf8(a.Department)}});
  }
  d["accounts"] = std::move(accounts);
  json messages = json::array();
  for (const TDatasetVisit::TBox& box : v.Boxes) {
    messages.push_back(
        {{"caption", platform::Cp932ToUtf8(box.Caption)}, {"text", Lines(box.Text)}});
  }
  d["messages"] = std::move(messages);
  return d;
}

json Installation(const InstallationFacts& i) {
  return {{"mode", i.mode ? json(ModeName(*i.mode)) : json(nullptr)},
          {"configurationFile", Text(i.configurationFile)},
          {"systemFolder", Text(i.systemFolder)},
          {"host", Text(i.host)}};
}

json Summary(const std::vector<TDatasetVisit>& datasets) {
  // All six states start at zero, so every key appears in a fixed order even when nothing reached
  // that state.
  json counts = {{"checked", 0},       {"findings", 0}, {"unchecked", 0},
                 {"not-concerned", 0}, {"skipped", 0},  {"not-selected", 0}};
  for (const TDatasetVisit& v : datasets) {
    // `StateName` gives exactly these six keys, so each visit increments an existing count.
    counts[StateName(v.State)] = counts[StateName(v.State)].get<int>() + 1;
  }
  return counts;
}

}  // namespace

InstallationFacts CurrentInstallation() {
  InstallationFacts facts;
  const core::TSystemDef& def = core::SystemDef;
  // Without a configuration file name nothing else is filled in, so the installation block has
  // `mode` null and every text null.
  if (def.IniFileName.empty()) return facts;
  facts.mode = core::ConnectMode;
  facts.configurationFile = def.IniFileName;
  facts.systemFolder = def.SysDbDir;
  // The host is named only for server connections; otherwise it stays empty and prints as null.
  if (core::ConnectMode == core::kConnectServer) facts.host = def.HostName;
  return facts;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[32], offset[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(offset, sizeof offset, "%z", &local);  // +0900
  char millis[8];
  // The remainder is made non-negative for times before the epoch. Example: -1500 ms gives -500,
  // plus 1000 is 500, and % 1000 stays 500.
  std::snprintf(millis, sizeof millis, ".%03d",
                static_cast<int>(((ms.count() % 1000) + 1000) % 1000));
  const std::string z = offset;
  // The "+hhmm" offset is split after its sign and hours. Example: "+0900" becomes "+09:00",
  // appended after the seconds and ".mmm".
  return std::string(date) + millis + z.substr(0, 3) + ":" + z.substr(3);
}

std::string CheckRunDocument(const CheckRunFacts& facts) {
  static const std::vector<TDatasetVisit> none;
  // A missing dataset list is treated as an empty one.
  const std::vector<TDatasetVisit>& finished = facts.datasets ? *facts.datasets : none;
  // Slots of the catalogue that no selected dataset filled (REC -1) are no datasets.
  std::vector<TDatasetVisit> datasets;
  for (const TDatasetVisit& v : finished) {
    if (v.REC >= 0) datasets.push_back(v);
  }
  const TCheckRunOutcome* run = facts.run;
  // Then the entries the list leaves out, so that every registered dataset is named.
  if (run) datasets.insert(datasets.end(), run->NotSelected.begin(), run->NotSelected.end());
  json doc = {
      {"program", "balance-check"},        {"version", platform::kVersion},
      {"exitStatus", facts.exitStatus},    {"reasons", facts.reasons},
      {"reasonTexts", facts.reasonTexts},  {"installation", Installation(facts.installation)},
      {"started", IsoTime(facts.started)}, {"ended", IsoTime(facts.ended)}};
  // Null when there is no run outcome, for example when the run never started.
  doc["registered"] = run ? json(run->Total) : json(nullptr);  // DATALIST's rows
  // The whole list was gone through: the system database and the whole list read, no stop.
  doc["complete"] = run && !run->Stopped && !run->SystemDatabaseFailed && !run->DatasetListFailed &&
                    finished.size() == static_cast<size_t>(run->Total);
  doc["summary"] = Summary(datasets);
  if (facts.checkList) {
    const CheckListFacts& c = *facts.checkList;
    // Check-list file names that are empty print as null.
    auto name = [](const std::string& s) { return s.empty() ? json(nullptr) : json(s); };
    doc["checkList"] = {{"printFile", name(c.printFile)},
                        {"pdfFile", name(c.pdfFile)},
                        {"printQueue", name(c.printQueue)},
                        {"written", c.written}};
  }
  json list = json::array();
  for (const TDatasetVisit& v : datasets) list.push_back(Dataset(v));
  doc["datasets"] = std::move(list);
  // Indented by two spaces with non-ASCII kept as UTF-8. Invalid UTF-8 is replaced instead of
  // throwing, and a final newline ends the document.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace app
