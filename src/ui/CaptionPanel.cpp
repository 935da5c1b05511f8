/*
 * Paints a label as a button-coloured panel with a two-ring bevel and its text inset three pixels,
 * left-aligned and vertically centred. The outer ring is dark at top-left and light at
 * bottom-right; the inner ring is the reverse.
 */
#include "ui/CaptionPanel.h"

#include <QPainter>

namespace ui {
namespace {

void Bevel(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight) {
  p.setPen(topLeft);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(bottomRight);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

CaptionPanel::CaptionPanel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void CaptionPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  // Shrinking by one makes right() and bottom() the last pixel column and row, so the bevel lines
  // stay inside the widget.
  QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(rect(), pal.color(QPalette::Button));
  Bevel(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
  Bevel(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
  p.setPen(pal.color(QPalette::ButtonText));
  p.setFont(font());
  p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace ui
