// Pictures from the desktop's icon theme.
#pragma once

#include <QIcon>

namespace ui {

// The theme's picture of that name (freedesktop names: "document-print", "zoom-in", ...);
// Adwaita stands in where the desktop's theme lacks it or names no theme (a bare X server,
// a window manager without a desktop). A null icon when no theme has it.
QIcon ThemeIcon(const char* name);

}  // namespace ui
