#include "ui/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ErrorLog.h"
#include "platform/Cp932.h"

namespace ui {
namespace {

// Notices about the environment that Qt has already dealt with: without XDG_RUNTIME_DIR the
// tool keeps its locks in /tmp on purpose, and a non-UTF-8 locale is replaced by C.UTF-8.
constexpr std::string_view kEnvironmentNotices[] = {
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "Detected locale \"C\"",
};

// The engine context whose log takes the messages; none until it can be written.
engine::EngineContext* logContext = nullptr;
std::vector<std::string> kept;

void Log(const std::string& utf8) {
  engine::LogFailureQuietly(*logContext, "Qt", platform::Utf8ToCp932(utf8));
}

void ToLog(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const std::string text = message.toStdString();
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  for (std::string_view notice : kEnvironmentNotices) {
    if (text.compare(0, notice.size(), notice) == 0) return;
  }
  if (logContext) {
    Log(text);
  } else if (kept.size() < 100) {
    kept.push_back(text);
  }
}

}  // namespace

void RouteQtMessagesToLog() {
  qInstallMessageHandler(ToLog);
}

QtMessagesLog::QtMessagesLog(engine::EngineContext& context) {
  logContext = &context;
  for (const std::string& text : kept) Log(text);
  kept.clear();
}

QtMessagesLog::~QtMessagesLog() {
  logContext = nullptr;
}

}  // namespace ui
