#include "ui/SpeedButton.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ui {

void SpeedButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!hasFocus()) return;
  // Styles draw no focus mark on tool buttons: a dotted frame inside the edge, as on a push
  // button.
  QStylePainter p(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = rect().adjusted(3, 3, -3, -3);
  focus.backgroundColor = palette().color(QPalette::Button);
  p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    animateClick();
    return;
  }
  QToolButton::keyPressEvent(event);
}

}  // namespace ui
