/*
 * Shows error dialogs and writes the database error report to FB_ERROR.TXT and FB_ERROR.LOG.
 * fnShowIBError puts the caller's message, both codes, the engine's message and fnIBErrorText's
 * explanation into one text, shows it, then hands SplitLines' lines to fnLogError, which adds a
 * trailer and writes both files. CaughtOnOneLine and ReportCaught rethrow the exception in flight
 * to learn its type, so they work only inside a catch block.
 */
#include "data/Errors.h"

#include <ctime>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "platform/Cp932.h"
#include "platform/Deferral.h"
#include "platform/Dialogs.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

namespace data {

using platform::Sjis;

void fnShowError(const std::string& message, const std::string& detail) {
  if (message.empty() && detail.empty()) return;
  std::string text = message;
  // With message "A" and detail "B" the box reads "A", an empty line, "[詳細情報]" and "B"; an empty
  // detail leaves the message alone.
  if (!detail.empty()) text += "\r\r" + Sjis("[詳細情報]") + "\r" + detail;
  platform::ShowErrorBox(text);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // Whether characters follow the last break: "a\n" gives {"a"}, "a\n\nb" gives {"a", "", "b"},
  // and "" gives no lines.
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // An LF right after a CR is skipped, so CR LF ends one line and not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

namespace {

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct rather than a shared one, so concurrent calls cannot
  // overwrite each other's time.
  localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return buffer;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines, bool append) {
  std::string bytes;
  // Every line ends in CR LF, the last one included.
  for (const std::string& line : lines) bytes += line + "\r\n";
  const std::string why = platform::WriteWholeFile(platform::OsPath(path), bytes, append);
  if (!why.empty()) {
    throw EFileError(Sjis("ファイル ") + path + Sjis(" に書き込めません。") + " (" + why + ")");
  }
}

}  // namespace

std::string CaughtOnOneLine() {
  try {
    // Outside a catch block there is nothing to rethrow and the program terminates.
    throw;
  } catch (const std::exception& e) {
    std::string joined;
    for (const std::string& line : SplitLines(e.what())) {
      // Empty lines are skipped: "a\r\n\r\nb" gives "a; b". An exception not derived from
      // std::exception gives an empty string.
      if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
    }
    return joined;
  } catch (...) {
    return {};
  }
}

void fnShowIBError(const EIBError& error, const std::string& message) {
  fnShowIBError(error, message, DM ? DM->IBDatabaseDAT.DatabaseName : std::string());
}

void fnShowIBError(const EIBError& error, const std::string& message,
                   const std::string& databaseName) {
  fnShowIBError(error, message, databaseName, core::SystemDef);
}

void fnShowIBError(const EIBError& error, const std::string& message,
                   const std::string& databaseName, const core::TSystemDef& def) {
  char codes[80];
  std::snprintf(codes, sizeof codes, "ErrCode<%d>  SQLCODE<%d>", error.IBErrorCode, error.SQLCode);
  // "\r" then "\r\n" are two breaks to SplitLines, so the logged lines are the message, the codes,
  // the engine's lines, one empty line and the explanation.
  std::string text = message + "\r\n" + codes + "\r\n" + error.Message + "\r" + "\r\n" +
                     fnIBErrorText(error.IBErrorCode, error.SQLCode) + "\r\n";
  platform::ShowErrorBox(text);
  fnLogError(SplitLines(text), databaseName, def);
}

void fnLogError(const std::vector<std::string>& message, const std::string& databaseName,
                const core::TSystemDef& def) {
  std::vector<std::string> lines = message;
  // These three trailer fields are always written empty.
  lines.push_back("PG_VERSION[]");
  lines.push_back("DB_VERSION[]");
  lines.push_back("Serial[]");
  lines.push_back("Server[" + def.HostName + "]");
  lines.push_back("DatabaseName[" + databaseName + "]");
  lines.push_back(Now());
  lines.push_back(def.PcName);
  lines.push_back(std::to_string(def.OperatorCode));

  const std::string folder = def.ErrorLogDir.empty() ? def.BaseDir : def.ErrorLogDir;
  // The user's state folder is made when first needed; the program's own folder never is.
  const bool stateFolder = folder != def.BaseDir;
  // The lambda holds copies of the lines and folder, so it stays valid if a deferral runs it after
  // this call has returned.
  auto write = [lines, folder, stateFolder] {
    if (stateFolder) platform::ForceFolder(folder);
    // If FB_ERROR.TXT cannot be written, the throw means FB_ERROR.LOG is not written either.
    WriteLines(platform::JoinPath(folder, "FB_ERROR.TXT"), lines, false);
    WriteLines(platform::JoinPath(folder, "FB_ERROR.LOG"), lines, true);
  };
  if (platform::Deferral* deferral = platform::ThreadDeferral()) {
    deferral->Add(write);
  } else {
    write();
  }
}

void ReportCaught(const std::string& failureMessage) {
  try {
    throw;
  } catch (const EIBError&) {
  } catch (const std::exception& e) {
    fnShowError(failureMessage, e.what());
  }
}

}  // namespace data
