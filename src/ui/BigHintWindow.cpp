#include "ui/BigHintWindow.h"

#include <QApplication>
#include <QFont>
#include <QToolTip>

namespace ui {

void InstallBigHintWindow() {
  // "System" is the product's bold sans face of 16 pixels; the desktop's own sans stands in.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("IPAPGothic"));
  font.setPixelSize(16);
  font.setBold(true);
  QToolTip::setFont(font);
  QToolTip::hideText();
}

}  // namespace ui
