#include "app/BatchView.h"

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

void BatchView::Memo1LineAdded(const std::string& line) {
  std::string utf8 = platform::Cp932ToUtf8(line);
  std::lock_guard<std::mutex> lock(mutex_);
  memo_.push_back(std::move(utf8));
}

void BatchView::DatasetFinished(const TDatasetVisit& visit) {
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

void WriteMemoLines(const TForm1& form, std::ostream& out) {
  for (const std::string& line : form.Memo1()) out << platform::Cp932ToUtf8(line) << '\n';
  out << std::flush;
}

}  // namespace app
