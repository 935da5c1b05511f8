#include "app/BatchView.h"

#include <algorithm>

#include "app/BatchOutcome.h"
#include "platform/Cp932.h"

namespace app {

void BatchView::StatusTextChanged(const std::string& text) {
  if (quiet_) return;
  err_ << "status: " << platform::Cp932ToUtf8(text) << '\n' << std::flush;
}

void BatchView::Memo1Cleared() {
  std::lock_guard<std::mutex> lock(mutex_);
  memo_.clear();
  // A run starts by clearing the text area.
  datasets_.clear();
  inHand_.clear();
}

void BatchView::Memo1EntryAdded(const std::string& line) {
  if (keeps_ != Keeps::Memo) return;
  std::string utf8 = OutputLine(platform::Cp932ToUtf8(line));
  std::lock_guard<std::mutex> lock(mutex_);
  memo_.push_back(std::move(utf8));
}

void BatchView::DatasetFinished(const TDatasetVisit& visit) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Entries are handed on in catalogue order: the first one held with these texts is it.
  const auto held = std::find_if(inHand_.begin(), inHand_.end(), [&](const TDatasetInHand& h) {
    return h.Entry.REC == visit.REC && h.Entry.Name == visit.Name &&
           h.Entry.DataPath == visit.DataPath;
  });
  if (held != inHand_.end()) inHand_.erase(held);
  if (keeps_ == Keeps::Datasets) datasets_.push_back(visit);
}

void BatchView::DatasetInHand(const TDatasetInHand& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = std::lower_bound(inHand_.begin(), inHand_.end(), entry.Index,
                             [](const TDatasetInHand& h, size_t index) { return h.Index < index; });
  if (at != inHand_.end() && at->Index == entry.Index) {
    *at = entry;
  } else {
    inHand_.insert(at, entry);
  }
}

BatchView::SoFar BatchView::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {memo_, datasets_, inHand_};
}

std::string MemoText(const TForm1& form) {
  std::string text;
  for (const std::string& line : form.Memo1Entries()) {
    text += OutputLine(platform::Cp932ToUtf8(line)) + '\n';
  }
  return text;
}

}  // namespace app
