// Tfmyohaku: the preview's margin dialog. The user shifts the document on the paper
// (top and left, 0.1 mm) and, when the printer's paper is the document's, stretches it
// (vertical and horizontal, 0.1 %).
#pragma once

#include <cstdint>
#include <string>

namespace preview {

enum class MarginEntry { Top, Left, Vertical, Horizontal };

// What the dialog's logic needs of its window.
class MarginView {
 public:
  virtual ~MarginView() = default;
  virtual std::string EntryText(MarginEntry entry) const = 0;
  virtual void SetEntryText(MarginEntry entry, const std::string& text) = 0;
  // The up-down control attached to the entry; it shows the position in its entry.
  virtual void SetUpDownPosition(MarginEntry entry, int32_t position) = 0;
  virtual void SetRatioGroupVisible(bool visible) = 0;
  // The dialog's outer height in pixels.
  virtual void SetDialogHeight(int32_t height) = 0;
  // Modal; true when the dialog closed with OK.
  virtual bool ShowModal() = 0;
  virtual void CloseWithOk() = 0;
};

class Tfmyohaku {
 public:
  explicit Tfmyohaku(MarginView& view) : view_(view) {}

  int32_t TopValue = 0;
  int32_t LeftValue = 0;
  int32_t VerticalValue = 0;
  int32_t HorizontalValue = 0;

  void SetTop(int32_t value);
  void SetLeft(int32_t value);
  void SetVertical(int32_t ratio);
  void SetHorizontal(int32_t ratio);

  // The ratio group and the dialog's height: 320 with the group, 220 without.
  void ShowRatioGroup(bool show);
  bool ShowModal() { return view_.ShowModal(); }

  void Button1Click();                 // OK
  void ED_TOPExit(MarginEntry entry);  // an entry lost the focus

  // The entries' key filter: whether key may go into an entry showing text, of which
  // selectionLength characters are selected.
  static bool ED_TOPKeyPress(const std::string& text, int32_t selectionLength, char key);

 private:
  int32_t EntryValue(MarginEntry entry) const;

  MarginView& view_;
};

// An entry's text as an integer; 0 when it is not one.
int32_t TextAsInteger(const std::string& text);

}  // namespace preview
