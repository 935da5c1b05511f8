/*
 * A line edit that adds several behaviours. Arrow and Enter keys can move focus, as KeyStyles
 * allows. OnKeyPress can filter typed keys, and MaxLength caps typed characters. When KanaSw is
 * set, the kana reading is gathered from keys and input-method compositions. In IME-disabled mode,
 * input-method composition is off and pasting by shortcut, menu, drop and middle click is blocked.
 */
#include "ui/EditVLM.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "preview/KanaReading.h"
#include "preview/MarginDialog.h"
#include "ui/QtText.h"

namespace ui {

namespace {
// Kana, the prolonged sound mark and the voicing marks: what a composition shows while
// it is still the reading, before the user converts it to kanji.
bool IsReading(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Covers hiragana and katakana, including the middle dot and prolonged sound mark, plus
    // half-width katakana. For example, "かな" passes but "漢字" fails. Empty text fails, so an empty
    // preedit never replaces a remembered reading.
    const bool kana = (u >= 0x3041 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F);
    if (!kana) return false;
  }
  return true;
}
}  // namespace

TEditVLM::TEditVLM(QWidget* parent) : QLineEdit(parent) {}

void TEditVLM::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  setAlignment(alignment == TAlignment::Right    ? Qt::AlignRight | Qt::AlignVCenter
               : alignment == TAlignment::Center ? Qt::AlignHCenter | Qt::AlignVCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter);
}

void TEditVLM::SetKeyEdit3D(TBorderStyle border) {
  border_ = border;
  setStyleSheet(border == TBorderStyle::Single
                    ? QString()
                    : QStringLiteral("QLineEdit { border: 1px solid #808080; padding: 0 1px; }"));
}

int32_t TEditVLM::Long() const {
  return preview::TextAsInteger(FromQ(text()));
}

void TEditVLM::SetLong(int32_t value) {
  // Zero leaves the text untouched, so setting 0 never clears the field.
  if (value != 0) setText(QString::number(value));
}

platform::TCurrency TEditVLM::Curr() const {
  platform::TCurrency value;
  // Text that does not parse gives a default TCurrency.
  return platform::TCurrency::TryParse(FromQ(text()), value) ? value : platform::TCurrency();
}

void TEditVLM::SetCurr(const platform::TCurrency& value) {
  if (value.units != 0) setText(Q(value.ToString()));
}

// Turns the stored reading into katakana in place. Returns a half-width copy, cut to 1024
// characters.
std::string TEditVLM::kana() {
  reading_ = QString::fromStdString(preview::ToKatakana(reading_.toStdString()));
  QString half = QString::fromStdString(preview::ToHalfWidth(reading_.toStdString()));
  return FromQ(half.left(1024));
}

void TEditVLM::SetKana(const std::string& cp932) {
  // An empty value keeps the current reading.
  if (!cp932.empty()) reading_ = Q(cp932);
}

void TEditVLM::SetImeDisabled(bool disabled) {
  imeDisabled_ = disabled;
  setAttribute(Qt::WA_InputMethodEnabled, !disabled);
  // Refusing drops closes drag-and-drop as another way to put text in.
  setAcceptDrops(!disabled);
}

bool TEditVLM::WholeTextSelected() const {
  // Only lengths are compared, so an empty field with no selection also counts as fully selected.
  return selectedText().size() == text().size();
}

void TEditVLM::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Runs after the base handler, so this placement wins over any selection the base applied on
  // focus.
  switch (CursorPos) {
    case TCursorPoss::cpAllSel:
      selectAll();
      break;
    case TCursorPoss::cpLeft:
      deselect();
      setCursorPosition(0);
      break;
    case TCursorPoss::cpRight:
      deselect();
      setCursorPosition(static_cast<int>(text().size()));
      break;
  }
  // Each visit starts a fresh reading.
  reading_.clear();
  composingReading_.clear();
}

void TEditVLM::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (OnExit) OnExit();
}

bool TEditVLM::MoveFocus(bool next) {
  return next ? focusNextChild() : focusPreviousChild();
}

void TEditVLM::keyPressEvent(QKeyEvent* event) {
  if (imeDisabled_ && event->matches(QKeySequence::Paste)) {
    event->accept();
    return;
  }
  const int key = event->key();
  // Enter reports '\r' to OnKeyPress, but the result is ignored and focus always moves on.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (KeyStyles & ksEnter)) {
    if (OnKeyPress) OnKeyPress('\r');
    event->accept();
    MoveFocus(true);
    return;
  }
  const bool plain =
      (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
      Qt::NoModifier;
  // Only unmodified arrows move focus, so Shift+arrow still extends the selection.
  if (plain) {
    if (key == Qt::Key_Left && (KeyStyles & ksLeft) && cursorPosition() == 0 &&
        (!hasSelectedText() || WholeTextSelected())) {
      event->accept();
      MoveFocus(false);
      return;
    }
    if (key == Qt::Key_Up && (KeyStyles & ksUp)) {
      MoveFocus(false);
      return;
    }
    if (key == Qt::Key_Right && (KeyStyles & ksRight) &&
        (text().isEmpty() || WholeTextSelected())) {
      event->accept();
      MoveFocus(true);
      return;
    }
    if (key == Qt::Key_Down && (KeyStyles & ksDown)) {
      MoveFocus(true);
      return;
    }
  }
  const QString typed = event->text();
  if (typed.size() == 1 && OnKeyPress && !(event->modifiers() & Qt::ControlModifier)) {
    const char16_t c = typed.at(0).unicode();
    const bool backspace = key == Qt::Key_Backspace;
    // Control characters other than backspace are not reported. Any non-ASCII character reaches
    // OnKeyPress as 0x7F; for example, 'あ' gives '\x7f'. A false result drops the key.
    if (backspace || c > 31) {
      const char ascii = backspace ? '\b' : (c < 128 ? static_cast<char>(c) : '\x7f');
      if (!OnKeyPress(ascii)) {
        event->accept();
        return;
      }
    }
  }
  // Counts what remains after the selection is replaced. With MaxLength 5, text "12345" and "45"
  // selected, 5 − 2 = 3, so typing is allowed.
  if (MaxLength > 0 && typed.size() == 1 && typed.at(0).unicode() > 31 &&
      text().size() - selectedText().size() >= MaxLength) {
    event->accept();
    return;
  }
  if (KanaSw && typed.size() == 1 && typed.at(0).unicode() > 31) reading_ += typed;
  QLineEdit::keyPressEvent(event);
}

void TEditVLM::inputMethodEvent(QInputMethodEvent* event) {
  if (KanaSw) {
    // A kana-only preedit is kept as the reading. Once it turns into kanji it no longer qualifies,
    // so the last kana form stays.
    if (IsReading(event->preeditString())) composingReading_ = event->preeditString();
    if (!event->commitString().isEmpty()) {
      // The reading of the result: the kana the user typed before converting.
      reading_ += composingReading_.isEmpty() ? event->commitString() : composingReading_;
      composingReading_.clear();
    }
  }
  QLineEdit::inputMethodEvent(event);
}

void TEditVLM::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (imeDisabled_) {
    for (QAction* action : menu->actions()) {
      // The paste entry is found by the object name Qt gives it in the standard menu.
      if (action->objectName() == QLatin1String("edit-paste")) action->setEnabled(false);
    }
  }
  // The menu from createStandardContextMenu is freed once closed. popup does not block.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TEditVLM::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection on X11.
  if (imeDisabled_ && event->button() == Qt::MiddleButton) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace ui
