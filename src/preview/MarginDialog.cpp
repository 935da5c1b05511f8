/*
 * Keeps the margin dialog's four values in step with its entries through MarginView: the setters
 * push values into the window, an entry losing the focus is clamped and read back, and OK reads
 * all four before closing. Entry text becomes a number through TextAsInteger.
 */
#include "preview/MarginDialog.h"

#include <charconv>

namespace preview {

// Accepts one leading '+' or '-', and the whole text must be the number: "+12" gives 12, while "",
// "+", "12a", " 5" and values beyond int32_t give 0.
int32_t TextAsInteger(const std::string& text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last ? value : 0;
}

int32_t Tfmyohaku::EntryValue(MarginEntry entry) const {
  return TextAsInteger(view_.EntryText(entry));
}

void Tfmyohaku::SetTop(int32_t value) {
  if (value == TopValue) return;
  view_.SetUpDownPosition(MarginEntry::Top, value);
  TopValue = value;
}

void Tfmyohaku::SetLeft(int32_t value) {
  if (value == LeftValue) return;
  view_.SetUpDownPosition(MarginEntry::Left, value);
  LeftValue = value;
}

namespace {
std::string RatioText(int32_t ratio) {
  // Ratios are shown as the offset from 1000: 1020 shows "20", while 940 shows "0" and
  // VerticalValue still keeps 940.
  return ratio >= 950 && ratio <= 1050 ? std::to_string(ratio - 1000) : "0";
}
}  // namespace

void Tfmyohaku::SetVertical(int32_t ratio) {
  view_.SetEntryText(MarginEntry::Vertical, RatioText(ratio));
  VerticalValue = ratio;
}

void Tfmyohaku::SetHorizontal(int32_t ratio) {
  view_.SetEntryText(MarginEntry::Horizontal, RatioText(ratio));
  HorizontalValue = ratio;
}

void Tfmyohaku::ShowRatioGroup(bool show) {
  view_.SetRatioGroupVisible(show);
  view_.SetDialogHeight(show ? 320 : 220);
}

void Tfmyohaku::Button1Click() {
  TopValue = EntryValue(MarginEntry::Top);
  LeftValue = EntryValue(MarginEntry::Left);
  VerticalValue = EntryValue(MarginEntry::Vertical);
  HorizontalValue = EntryValue(MarginEntry::Horizontal);
  view_.CloseWithOk();
}

void Tfmyohaku::ED_TOPExit(MarginEntry entry) {
  const bool margin = entry == MarginEntry::Top || entry == MarginEntry::Left;
  const int32_t bound = margin ? 100 : 50;
  // Margins are clamped to ±100 and ratios to ±50, so "150" in Top becomes "100". Text that is not
  // an integer is left as it is and reads as 0.
  if (EntryValue(entry) < -bound) view_.SetEntryText(entry, "-" + std::to_string(bound));
  if (EntryValue(entry) > bound) view_.SetEntryText(entry, std::to_string(bound));
  const int32_t value = EntryValue(entry);
  switch (entry) {
    case MarginEntry::Top:
      TopValue = value;
      break;
    case MarginEntry::Left:
      LeftValue = value;
      break;
    case MarginEntry::Vertical:
      VerticalValue = value;
      break;
    case MarginEntry::Horizontal:
      HorizontalValue = value;
      break;
  }
}

bool Tfmyohaku::ED_TOPKeyPress(const std::string& text, int32_t selectionLength, char key) {
  if (key == '\r') return true;
  const bool allSelected = selectionLength == static_cast<int32_t>(text.size());
  // Enter, backspace and 1 to 9 always pass. '0' is refused only into a lone "0" or "-" that is
  // not wholly selected, and '-' is accepted only into empty or wholly selected text.
  if (key == '\b' || (key >= '1' && key <= '9')) return true;
  if (key == '0') return allSelected || (text != "0" && text != "-");
  if (key == '-') return allSelected || (text.find('-') == std::string::npos && text.empty());
  return false;
}

}  // namespace preview
