// The application object: the one place where an exception leaving an event
// handler is caught and shown in an error box, so none crosses Qt's dispatch.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace ui {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The exception in flight as a line of text for the terminal (UTF-8); call inside a catch block.
std::string CurrentExceptionText();

// Shows the exception in flight (call inside a catch block) in an error box.
void ShowCurrentException() noexcept;

// Runs a handler; an exception from it is shown by ShowCurrentException.
// Signal-slot handlers go through this, as exceptions must not unwind through Qt.
void Guarded(const std::function<void()>& handler) noexcept;

}  // namespace ui
