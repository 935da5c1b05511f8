// The main window in batch mode: every new status text goes to standard error.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/Form1.h"

namespace app {

class BatchView : public TForm1View {
 public:
  // What the view keeps for a run that gets stuck: what its end would write, and nothing else
  // (a catalogue of thousands of findings is not copied for nothing).
  enum class Keeps { Memo, Datasets };
  // quiet: the status texts are not written (only the findings and the reasons are).
  BatchView(std::ostream& err, Keeps keeps, bool quiet = false)
      : err_(err), keeps_(keeps), quiet_(quiet) {}
  void StatusTextChanged(const std::string& text) override;
  void Memo1Cleared() override;
  void Memo1EntryAdded(const std::string& line, const std::string& department) override;
  void DatasetFinished(const TDatasetVisit& visit) override;
  void DatasetInHand(const TDatasetInHand& entry) override;

  // What a run stopped from outside writes when it cannot wait for its end.
  struct SoFar {
    std::vector<std::string> memo;        // Memo1's lines in UTF-8 (kept with Keeps::Memo)
    std::vector<TDatasetVisit> datasets;  // the entries finished (kept with Keeps::Datasets)
    // The entries the workers hold, in catalogue order: all after the last finished one.
    std::vector<TDatasetInHand> inHand;
  };
  // Taken at once, so that no entry is in neither list; safe to call from another thread.
  SoFar Snapshot() const;

 private:
  std::ostream& err_;
  const Keeps keeps_;
  const bool quiet_;
  mutable std::mutex mutex_;
  std::vector<std::string> memo_;
  std::vector<TDatasetVisit> datasets_;
  std::vector<TDatasetInHand> inHand_;  // in catalogue order
};

// Memo1's lines in UTF-8, each ended by a line feed and kept on its line; a listed account's
// line names its department, where it has one (BCODE other than zeros).
std::string MemoText(const TForm1& form);
// One such line (UTF-8) of an entry (CP932) and its department (CP932; empty for none).
std::string BatchLine(const std::string& entry, const std::string& department);

}  // namespace app
