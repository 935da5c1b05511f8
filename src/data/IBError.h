// Failures of the database client layer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace data {

// A database error: the engine's interpreted message lines (joined by CR LF),
// its SQLCODE and the first status code of the status vector.
class EIBError : public std::runtime_error {
 public:
  EIBError(std::string message, int32_t sqlCode, int32_t ibErrorCode)
      : std::runtime_error(message),
        Message(std::move(message)),
        SQLCode(sqlCode),
        IBErrorCode(ibErrorCode) {}
  std::string Message;
  int32_t SQLCode;
  int32_t IBErrorCode;
  // Every status code of the vector, the first one included, and the operating system's error
  // number it carries (0 when none): what a failed attachment is told apart by.
  std::vector<int32_t> Codes;
  int OsError = 0;
  // The attachment waited out its whole time-out: the server is silent, not refusing.
  bool TimedOut = false;

  bool Has(int32_t code) const;
};

// What kind of failure a database error is: the one place that reads the engine's codes for
// the code that asks (a silent server, an unusable file, a schema the check cannot read).
enum class ErrorCategory {
  ConnectionLost,        // the network failed or the server went away (refused, reset, cut off)
  NotADatabase,          // the file is no database, or one of a structure this engine cannot open
  MissingTableOrColumn,  // a statement names a table or column the database does not have
  LockConflict,  // another transaction holds what this one needs (update conflict, deadlock)
  Other,
};
ErrorCategory CategoryOf(const EIBError& error);

// A failure the client layer finds itself (no connection, a value it cannot take); SQLCODE
// and status 0. Handled as a database error.
class EIBClientError : public EIBError {
 public:
  explicit EIBClientError(const std::string& message) : EIBError(message, 0, 0) {}
};

// A programming fault in the use of the client layer (a parameter the statement lacks, a
// transaction started twice). Not a database error: the data module's convention of passing
// over database errors quietly must not hide it, so it reaches the general error display.
class EClientMisuse : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A column asked for by name that the result does not have. Not a database error.
class EFieldNotFound : public std::runtime_error {
 public:
  explicit EFieldNotFound(const std::string& column);
  std::string Column;
};

// Raises the EIBError of a status vector (ISC_STATUS array).
[[noreturn]] void RaiseStatus(const intptr_t* status);

// True when the status vector reports an error.
bool StatusFailed(const intptr_t* status);

}  // namespace data
