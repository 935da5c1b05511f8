#include "engine/ErrorLog.h"

#include <stdexcept>

#include "engine/EngineContext.h"

#include "platform/Cp932.h"
#include "platform/Deferral.h"
#include "platform/Dialogs.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"

namespace engine {
std::string SpecialFolderPath(int folderId) {
  if (folderId != 5) return {};
  try {
    return platform::HostSystemInfo().DocumentsFolder();
  } catch (const std::exception& e) {
    platform::ShowErrorBox(e.what());
    return {};
  }
}

namespace {

void AppendLine(const std::string& folder, const std::string& text, std::time_t now) {
  // A desktop without a documents folder yet (a fresh account, a service) still gets its log.
  platform::ForceFolder(folder);
  const std::string path = platform::JoinPath(folder, "Vellomar_Error.log");
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%y/%m/%d %H:%M:%S  ", &local);
  const std::string why =
      platform::WriteWholeFile(platform::OsPath(path), stamp + text + "\r\n", true);
  if (!why.empty()) throw std::runtime_error("cannot write " + path + " (" + why + ")");
}

}  // namespace

void WriteErrorLog(EngineContext& engine, const std::string& text) {
  const std::time_t now = engine.errorLogClock();
  const std::string folder = engine.errorLogFolder();
  if (platform::Deferral* deferral = platform::ThreadDeferral()) {
    // Written by the owning thread in the work's order; a log it cannot write is passed over
    // there, as the engine's handlers pass over their own.
    deferral->Add([folder, text, now] {
      try {
        AppendLine(folder, text, now);
      } catch (const std::runtime_error&) {
      }
    });
    return;
  }
  AppendLine(folder, text, now);
}

void LogFailure(EngineContext& engine, const std::string& context, const std::string& message) {
  WriteErrorLog(engine, context + ":" + message);
}

void LogFailureQuietly(EngineContext& engine, const std::string& context,
                       const std::string& message) {
  try {
    LogFailure(engine, context, message);
  } catch (...) {
  }
}

}  // namespace engine
