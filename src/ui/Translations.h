// The program speaks Japanese: Qt's standard dialogs (print, page set-up, files, input) too.
#pragma once

#include <QCoreApplication>

namespace ui {

// Makes Japanese the default locale and installs Qt's own Japanese translations (from the
// Qt installation's translations folder) into the application, which owns them. False when
// Qt's translations are not installed: the standard dialogs then stay in English.
bool InstallJapanese(QCoreApplication& app);

}  // namespace ui
