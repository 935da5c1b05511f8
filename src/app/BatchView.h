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
  BatchView(std::ostream& err, Keeps keeps) : err_(err), keeps_(keeps) {}
  void StatusTextChanged(const std::string& text) override;
  void Memo1Cleared() override;
  void Memo1EntryAdded(const std::string& line) override;
  void DatasetFinished(const TDatasetVisit& visit) override;

  // Memo1's lines so far in UTF-8 (kept with Keeps::Memo); safe to call from another thread.
  std::vector<std::string> MemoSoFar() const;
  // The entries the run finished so far (kept with Keeps::Datasets); safe to call from another
  // thread.
  std::vector<TDatasetVisit> DatasetsSoFar() const;

 private:
  std::ostream& err_;
  const Keeps keeps_;
  mutable std::mutex mutex_;
  std::vector<std::string> memo_;
  std::vector<TDatasetVisit> datasets_;
};

// Memo1's lines in UTF-8, each ended by a line feed and kept on its line.
std::string MemoText(const TForm1& form);

}  // namespace app
