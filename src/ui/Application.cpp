/*
 * Catches any exception that reaches Qt's event dispatch or a guarded handler and shows it in an
 * error box. If the box itself throws, the text goes to standard error instead.
 */
#include "ui/Application.h"

#include <cstdio>
#include <new>

#include "platform/Cp932.h"
#include "platform/Dialogs.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
  }
  return false;
}

std::string CurrentExceptionText() {
  try {
    // The bare rethrow lets the catch clauses sort the exception in flight. bad_alloc is matched
    // before std::exception because it derives from it. Called with no exception in flight, this
    // terminates the program.
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return platform::Cp932ToUtf8(e.what());
  } catch (...) {
    return "unknown error";
  }
}

void ShowCurrentException() noexcept {
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = platform::Sjis("不明なエラーが発生しました。");
  }
  // The fallback keeps the function noexcept and still gives the text out, converted from CP932 to
  // UTF-8.
  try {
    platform::ShowErrorBox(text);
  } catch (...) {
    std::fprintf(stderr, "%s\n", platform::Cp932ToUtf8(text).c_str());
  }
}

void Guarded(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ShowCurrentException();
  }
}

}  // namespace ui
