// Error dialogs, the database error report with its two log files, and the
// Japanese explanations of the engine's status codes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/SystemDef.h"
#include "data/IBError.h"

namespace data {

// The dialog "エラー": message, and when detail is given two empty lines,
// "[詳細情報]" and the detail. Nothing when both are empty.
void fnShowError(const std::string& message, const std::string& detail);

// The database error dialog; then FB_ERROR.TXT (replaced) and FB_ERROR.LOG
// (appended) in core::SystemDef.ErrorLogDir (BaseDir when empty). A log that cannot be
// written throws
// EFileError after the dialog.
void fnShowIBError(const EIBError& error, const std::string& message);
// The same for the dataset named databaseName (the one data module's otherwise). On a thread
// with a deferral installed, the dialog and both logs are left to the owning thread.
void fnShowIBError(const EIBError& error, const std::string& message,
                   const std::string& databaseName);
// The same with the log's folder, server, workstation and operator taken from def (a
// worker's own copy of the system definitions).
void fnShowIBError(const EIBError& error, const std::string& message,
                   const std::string& databaseName, const core::TSystemDef& def);

// The explanation of a status code, never empty (" " when the code has none).
std::string fnIBErrorText(int32_t errorCode, int32_t sqlCode);

class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every CR, LF or CR LF ends a line; a break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// Number of keys in the explanation table, and whether a code is one of them.
int IBErrorTextCount();
bool HasIBErrorText(int32_t errorCode);

// The failure in flight on one line, its lines joined by "; "; call inside a catch block.
std::string CaughtOnOneLine();

// FB_ERROR.TXT (replaced) and FB_ERROR.LOG (appended) as fnShowIBError writes them, without a
// dialog: for failures whose box the run does not show (a dataset it could not open or read),
// so that the log still holds every reason. The same folder and trailer; throws EFileError.
void fnLogError(const std::vector<std::string>& lines, const std::string& databaseName,
                const core::TSystemDef& def);

// The convention of the data module's catch blocks: a database error is dropped,
// anything else is shown with the method's failure message. Call inside a catch block.
void ReportCaught(const std::string& failureMessage);

}  // namespace data
