/*
 * Runs the application control over Qt's event loop: it processes pending events and turns a
 * terminate request into a queued quit.
 */
#include "ui/QtAppControl.h"

#include <QCoreApplication>
#include <QTimer>

namespace ui {

void QtAppControl::ProcessMessages() {
  QCoreApplication::processEvents();
}

void QtAppControl::RequestTerminate(const std::string& reason) {
  TerminateFlag::RequestTerminate(reason);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Queued with zero delay, the quit acts once the loop runs; with no application instance only
    // the flag is set.
    QTimer::singleShot(0, app, &QCoreApplication::quit);
  }
}

}  // namespace ui
