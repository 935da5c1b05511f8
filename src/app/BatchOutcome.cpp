/*
 * Collects a batch run's exit status and its reason lines: Raise keeps the largest status seen and
 * stores each non-empty reason, cleaned to one line, in both English and the run's language.
 * Sorted orders the reasons by status so the one behind the final status comes last, and Reasons,
 * LocalReasons and WriteReasons read that order. AddCheckRun turns a check run's outcome into
 * Raise calls, and StoppedInHand and StoppedInHandLine describe datasets left in a worker's hands
 * when a stop came.
 */
#include "app/BatchOutcome.h"

#include <algorithm>
#include <cstdio>

#include "app/UncheckedReason.h"
#include "platform/Cp932.h"

namespace app {

std::string OutputLine(std::string utf8) {
  for (char& c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are kept, so multibyte UTF-8 stays whole; "A\r\nB" becomes "A  B".
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return utf8;
}

void BatchOutcome::Raise(BatchStatus status, const platform::Said& reason) {
  // The status only grows: raising kBatchFindings after kBatchStopped leaves 5.
  status_ = std::max(status_, static_cast<int>(status));
  // A reason is one line of standard error, whatever names it quotes.
  if (!reason.english.empty()) {
    reasons_.emplace_back(status,
                          platform::Said{OutputLine(reason.english), OutputLine(reason.local)});
  }
}

std::vector<platform::Said> BatchOutcome::Sorted() const {
  // A stable sort on a copy: ascending status puts the largest last, and equal statuses keep the
  // order they were raised in.
  std::vector<std::pair<int, platform::Said>> sorted = reasons_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<platform::Said> lines;
  for (auto& [status, reason] : sorted) lines.push_back(std::move(reason));
  return lines;
}

std::vector<std::string> BatchOutcome::Reasons() const {
  std::vector<std::string> lines;
  for (const platform::Said& reason : Sorted()) lines.push_back(reason.english);
  return lines;
}

std::vector<std::string> BatchOutcome::LocalReasons() const {
  std::vector<std::string> lines;
  for (const platform::Said& reason : Sorted()) lines.push_back(reason.local);
  return lines;
}

void BatchOutcome::WriteReasons(std::ostream& err) const {
  for (const std::string& reason : LocalReasons()) err << "balance-check: " << reason << '\n';
  err << std::flush;
}

void AddCheckRun(const TCheckRunOutcome& run, BatchOutcome& outcome) {
  using platform::Data;
  using platform::Say;
  // Findings raise the status alone, with no reason line.
  if (run.Findings > 0) outcome.Raise(kBatchFindings);
  // A line each: what failed, where and why.
  for (size_t i = 0; i < run.Unchecked.size(); ++i) {
    // UncheckedWhy may be shorter than Unchecked; those entries get an empty reason.
    const platform::Said why = i < run.UncheckedWhy.size() ? run.UncheckedWhy[i] : platform::Said{};
    outcome.Raise(kBatchUnchecked, UncheckedLine(run.Unchecked[i], why));
  }
  // These conditions are checked one by one, so a run can add several status-5 lines.
  if (run.SystemDatabaseFailed) {
    outcome.Raise(kBatchStopped,
                  Say("the run stopped before its end: the system database cannot be opened"));
  }
  if (run.DatasetListFailed) {
    outcome.Raise(
        kBatchStopped,
        Say("the run stopped before its end: the dataset list could not be read in full"));
  }
  if (run.Stopped) {
    outcome.Raise(kBatchStopped,
                  Say("the run stopped before its end: stopped on request after {1} of "
                      "{2} registered datasets",
                      {Data(std::to_string(run.Visited)), Data(std::to_string(run.Total))}));
  }
}

namespace {

// Why an entry in hand was stopped, and what was written into it.
platform::Said StoppedWhy(const TDatasetInHand& entry) {
  using platform::Say;
  // At the connection stage nothing was written; past it, InformationRead decides between "were
  // written" and "may have been written", and Done chooses "before handed on" over "while being
  // checked".
  if (entry.Stage == TCheckStage::Connection) {
    return entry.Done ? Say("stopped before its result was handed on; nothing was written into it")
                      : Say("stopped while being checked; nothing was written into it");
  }
  if (entry.InformationRead) {
    return entry.Done ? Say("stopped before its result was handed on; its missing default "
                            "settings rows (ACCREG) were written")
                      : Say("stopped while being checked; its missing default settings rows "
                            "(ACCREG) were written");
  }
  return entry.Done ? Say("stopped before its result was handed on; its missing default settings "
                          "rows (ACCREG) may have been written")
                    : Say("stopped while being checked; its missing default settings rows "
                          "(ACCREG) may have been written");
}

}  // namespace

TDatasetVisit StoppedInHand(const TDatasetInHand& entry) {
  TDatasetVisit visit = entry.Entry;
  visit.State = TDatasetState::Unchecked;
  visit.FailedAt = entry.Stage;
  // The document's reason is the stable English one; CP932, as a connection's failure is.
  visit.Why = platform::Utf8ToCp932(StoppedWhy(entry).english);
  return visit;
}

platform::Said StoppedInHandLine(const std::vector<TDatasetInHand>& entries) {
  using platform::Data;
  if (entries.empty()) return {};
  platform::Said names;
  for (const TDatasetInHand& entry : entries) {
    char rec[16];
    // REC is right-aligned in three places, so 7 gives "[  7] ".
    std::snprintf(rec, sizeof rec, "[%3d] ", entry.Entry.REC);
    const std::string name = std::string(rec) + platform::Cp932ToUtf8(entry.Entry.Name);
    const platform::Said why = StoppedWhy(entry);
    // The separator goes only between entries.
    const std::string comma = names.english.empty() ? "" : ", ";
    names.english += comma + name + " (" + why.english + ")";
    names.local += comma + name + " (" + why.local + ")";
  }
  const platform::Said count = Data(std::to_string(entries.size()));
  // One entry takes the singular sentence; any other count takes the plural.
  const platform::Said line =
      entries.size() == 1
          ? platform::Say("{1} dataset was in hand when the run ended: {2}", {count, names})
          : platform::Say("{1} datasets were in hand when the run ended: {2}", {count, names});
  // Names come from databases and may hold CR LF, so both texts are made single lines.
  return {OutputLine(line.english), OutputLine(line.local)};
}

}  // namespace app
