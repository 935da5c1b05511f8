#include "app/BatchView.h"

#include "app/BatchOutcome.h"
#include "platform/Cp932.h"

namespace app {

void BatchView::StatusTextChanged(const std::string& text) {
  err_ << "status: " << platform::Cp932ToUtf8(text) << '\n' << std::flush;
}

void BatchView::Memo1Cleared() {
  std::lock_guard<std::mutex> lock(mutex_);
  memo_.clear();
  // A run starts by clearing the text area.
  datasets_.clear();
}

void BatchView::Memo1EntryAdded(const std::string& line) {
  if (keeps_ != Keeps::Memo) return;
  std::string utf8 = OutputLine(platform::Cp932ToUtf8(line));
  std::lock_guard<std::mutex> lock(mutex_);
  memo_.push_back(std::move(utf8));
}

void BatchView::DatasetFinished(const TDatasetVisit& visit) {
  if (keeps_ != Keeps::Datasets) return;
  std::lock_guard<std::mutex> lock(mutex_);
  datasets_.push_back(visit);
}

std::vector<TDatasetVisit> BatchView::DatasetsSoFar() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return datasets_;
}

std::vector<std::string> BatchView::MemoSoFar() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memo_;
}

std::string MemoText(const TForm1& form) {
  std::string text;
  for (const std::string& line : form.Memo1Entries()) {
    text += OutputLine(platform::Cp932ToUtf8(line)) + '\n';
  }
  return text;
}

}  // namespace app
