// The program speaks Japanese: Qt's standard dialogs (print, page set-up, files, input) too.
#pragma once

#include <QCoreApplication>

namespace ui {

// Makes Japanese the default locale and installs Qt's own Japanese translations (from the
// Qt installation's translations folder) into the application, which owns them. False when
// Qt's translations are not installed: the standard dialogs then stay in English.
// Ours go beside them: the few texts of Qt's print dialog its catalogue leaves in English.
bool InstallJapanese(QCoreApplication& app);

// The table of our own texts is in the order its look-up needs (for a test).
bool OwnTextsSorted();

}  // namespace ui
