/*
 * Receives the check run's view callbacks in batch mode. Status texts go straight to the error
 * stream. Under one mutex it records memo lines or finished datasets, whichever `keeps_` names,
 * along with the entries the workers hold. `Snapshot` can then copy all three together from
 * another thread while the run goes on.
 */
#include "app/BatchView.h"

#include <algorithm>

#include "app/BatchOutcome.h"
#include "platform/Cp932.h"
#include "platform/Language.h"

namespace app {

void BatchView::StatusTextChanged(const std::string& text) {
  // Quiet runs drop status texts entirely. Writing one takes no lock, since it touches none of the
  // recorded lists.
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

void BatchView::Memo1EntryAdded(const std::string& line, const std::string& department) {
  // With `Keeps::Datasets` the memo is never kept. The conversion runs before locking, so the lock
  // covers only the push.
  if (keeps_ != Keeps::Memo) return;
  std::string utf8 = BatchLine(line, department);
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
  // `inHand_` stays sorted by `Index`. A second report for the same index (a new stage, or `Done`)
  // overwrites the held copy instead of adding one. Example: held 3 and 5; entry 4 goes between
  // them, and entry 5 again replaces the old 5.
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
  // All three vectors are copied under the same lock.
  return {memo_, datasets_, inHand_};
}

std::string BatchLine(const std::string& entry, const std::string& department) {
  std::string line = platform::Cp932ToUtf8(entry);
  // "000" (or blanks) is the whole company: no department to tell apart.
  if (department.find_first_not_of("0 ") != std::string::npos) {
    line += platform::Tf("（部門 {1}）", {platform::Cp932ToUtf8(department)});
  }
  return OutputLine(line);
}

std::string MemoText(const TForm1& form) {
  std::string text;
  const TStringList& entries = form.Memo1Entries();
  const TStringList& departments = form.Memo1Departments();
  for (size_t i = 0; i < entries.size(); ++i) {
    // When `departments` is shorter than `entries`, the extra lines get an empty department and so
    // no suffix.
    text += BatchLine(entries[i], i < departments.size() ? departments[i] : std::string()) + '\n';
  }
  return text;
}

}  // namespace app
