/*
 * Looks up an icon from the desktop theme. On the first call it sets Adwaita as the fallback theme
 * when there is none or only hicolor.
 */
#include "ui/ThemeIcons.h"

#include <QString>

namespace ui {

QIcon ThemeIcon(const char* name) {
  // A function-local static, so the fallback check runs once, on the first call only.
  static const bool fallbackSet = [] {
    if (QIcon::fallbackThemeName().isEmpty() ||
        QIcon::fallbackThemeName() == QStringLiteral("hicolor")) {
      QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    }
    return true;
  }();
  (void)fallbackSet;
  const QString icon = QString::fromLatin1(name);
  return QIcon::hasThemeIcon(icon) ? QIcon::fromTheme(icon) : QIcon();
}

}  // namespace ui
