#include "app/BatchOutcome.h"

#include <algorithm>
#include <cstdio>

#include "platform/Cp932.h"

namespace app {

std::string OutputLine(std::string utf8) {
  for (char& c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return utf8;
}

void BatchOutcome::Raise(BatchStatus status, const std::string& reason) {
  status_ = std::max(status_, static_cast<int>(status));
  // A reason is one line of standard error, whatever names it quotes.
  if (!reason.empty()) reasons_.emplace_back(status, OutputLine(reason));
}

std::vector<std::string> BatchOutcome::Reasons() const {
  std::vector<std::pair<int, std::string>> sorted = reasons_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& [status, reason] : sorted) lines.push_back(std::move(reason));
  return lines;
}

void BatchOutcome::WriteReasons(std::ostream& err) const {
  for (const std::string& reason : Reasons()) err << "balance-check: " << reason << '\n';
  err << std::flush;
}

void AddCheckRun(const TCheckRunOutcome& run, BatchOutcome& outcome) {
  if (run.Findings > 0) outcome.Raise(kBatchFindings);
  if (!run.Unchecked.empty()) {
    std::string names;
    for (size_t i = 0; i < run.Unchecked.size(); ++i) {
      names += (names.empty() ? "" : ", ") + platform::Cp932ToUtf8(run.Unchecked[i]);
      if (i < run.UncheckedWhy.size() && !run.UncheckedWhy[i].empty()) {
        names += " (" + platform::Cp932ToUtf8(run.UncheckedWhy[i]) + ")";
      }
    }
    outcome.Raise(kBatchUnchecked, std::to_string(run.Unchecked.size()) +
                                       (run.Unchecked.size() == 1 ? " dataset" : " datasets") +
                                       " could not be checked: " + names);
  }
  if (run.SystemDatabaseFailed) {
    outcome.Raise(kBatchStopped,
                  "the run stopped before its end: the system database cannot be "
                  "opened");
  }
  if (run.DatasetListFailed) {
    outcome.Raise(kBatchStopped,
                  "the run stopped before its end: the dataset list could not be read in full");
  }
  if (run.Stopped) {
    outcome.Raise(kBatchStopped, "the run stopped before its end: stopped on request after " +
                                     std::to_string(run.Visited) + " of " +
                                     std::to_string(run.Total) + " registered datasets");
  }
}

namespace {

// CP932, as a connection's failure is.
std::string StoppedWhy(const TDatasetInHand& entry) {
  std::string why =
      entry.Done ? "stopped before its result was handed on" : "stopped while being checked";
  if (entry.Stage == TCheckStage::Connection) return why + "; nothing was written into it";
  if (entry.InformationRead) {
    return why + "; its missing default settings rows (ACCREG) were written";
  }
  return why + "; its missing default settings rows (ACCREG) may have been written";
}

}  // namespace

TDatasetVisit StoppedInHand(const TDatasetInHand& entry) {
  TDatasetVisit visit = entry.Entry;
  visit.State = TDatasetState::Unchecked;
  visit.FailedAt = entry.Stage;
  visit.Why = StoppedWhy(entry);
  return visit;
}

std::string StoppedInHandLine(const std::vector<TDatasetInHand>& entries) {
  if (entries.empty()) return {};
  std::string names;
  for (const TDatasetInHand& entry : entries) {
    char rec[16];
    std::snprintf(rec, sizeof rec, "[%3d] ", entry.Entry.REC);
    names += (names.empty() ? "" : ", ") + std::string(rec) +
             platform::Cp932ToUtf8(entry.Entry.Name) + " (" + StoppedWhy(entry) + ")";
  }
  return OutputLine(std::to_string(entries.size()) +
                    (entries.size() == 1 ? " dataset was" : " datasets were") +
                    " in hand when the run ended: " + names);
}

}  // namespace app
