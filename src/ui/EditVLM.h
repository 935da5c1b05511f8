// TEditVLM: the report engine's single-line edit. Settable alignment and border, arrow
// and Enter keys that move between fields, integer and currency access to its text, and
// an optional capture of the reading the user types through the input method.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

#include "platform/Currency.h"

namespace ui {

enum class TAlignment { Left, Right, Center };
enum class TBorderStyle { None, Single };
enum TKeyStyle : unsigned { ksEnter = 1, ksLeft = 2, ksUp = 4, ksRight = 8, ksDown = 16 };
enum class TCursorPoss { cpAllSel, cpLeft, cpRight };

class TEditVLM : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEditVLM(QWidget* parent = nullptr);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TBorderStyle KeyEdit3D() const { return border_; }
  void SetKeyEdit3D(TBorderStyle border);
  unsigned KeyStyles = ksEnter | ksUp;
  TCursorPoss CursorPos = TCursorPoss::cpAllSel;
  bool KanaSw = false;
  // The most characters the user may type; 0 for no limit. Texts the program sets are
  // not cut (the margin dialog's "-100" in a field of three).
  int MaxLength = 0;

  int32_t Long() const;
  void SetLong(int32_t value);  // 0 leaves the text as it is
  platform::TCurrency Curr() const;
  void SetCurr(const platform::TCurrency& value);

  // The captured reading as half-width katakana (CP932), at most 1024 characters.
  std::string kana();
  void SetKana(const std::string& cp932);  // an empty string changes nothing

  // The input method mode "disabled": no composition, and nothing is pasted.
  void SetImeDisabled(bool disabled);
  bool ImeDisabled() const { return imeDisabled_; }

  // The owner's key filter for typed characters ('\b' for Backspace, '\r' for Enter):
  // false drops the key. And what happens when the edit loses the focus.
  std::function<bool(char key)> OnKeyPress;
  std::function<void()> OnExit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool MoveFocus(bool next);
  bool WholeTextSelected() const;

  TAlignment alignment_ = TAlignment::Left;
  TBorderStyle border_ = TBorderStyle::Single;
  bool imeDisabled_ = false;
  QString reading_;
  QString composingReading_;
};

}  // namespace ui
