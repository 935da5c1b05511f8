// Batch mode's exit status and the reasons behind it, for scripts that schedule the check.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "platform/Language.h"

namespace app {

// When several apply, the largest wins.
enum BatchStatus : int {
  kBatchClean = 0,           // no findings, every selected dataset checked
  kBatchFindings = 1,        // at least one dataset with findings
  kBatchStartupEnded = 2,    // the tool ended at start-up (or the command line is wrong)
  kBatchListNotWritten = 3,  // the check list could not be written or printed
  kBatchUnchecked = 4,       // some selected datasets could not be checked
  kBatchStopped = 5,         // the run stopped before its end
};

// A line of batch output (UTF-8): control characters (a CR LF in a name from a database)
// become blanks, so that no line of standard output or error passes for another.
std::string OutputLine(std::string utf8);

class BatchOutcome {
 public:
  // Records a status that applies, with the line that says why (UTF-8; none for 0 and 1).
  void Raise(BatchStatus status, const platform::Said& reason = {});
  int Status() const { return status_; }
  // The reasons, the one of the final status last: in English (the document's) and in the
  // run's language (standard error's).
  std::vector<std::string> Reasons() const;
  std::vector<std::string> LocalReasons() const;
  // One "balance-check: ..." line per reason, in that order, in the run's language.
  void WriteReasons(std::ostream& err) const;

 private:
  std::vector<platform::Said> Sorted() const;
  int status_ = kBatchClean;
  std::vector<std::pair<int, platform::Said>> reasons_;
};

// The statuses a finished (or stopped) check run gives.
void AddCheckRun(const TCheckRunOutcome& run, BatchOutcome& outcome);

// An entry still in a worker's hands when a stop could not wait for it, as the document names
// it: not checked, at the stage it had reached, with what was written into its database.
TDatasetVisit StoppedInHand(const TDatasetInHand& entry);
// The line naming such entries (UTF-8); empty for none.
platform::Said StoppedInHandLine(const std::vector<TDatasetInHand>& entries);

}  // namespace app
