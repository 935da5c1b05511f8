/*
 * Builds the client layer's exceptions from the engine's status vectors and sorts them into the
 * categories that callers act on. RaiseStatus reads a failed vector twice. First, fb_interpret
 * walks it to produce the message lines. Then a second pass collects every status code and the
 * first operating-system error number into the EIBError it throws. Has matches a code against the
 * first status code and that collected list. CategoryOf tests groups of codes through Has in a
 * fixed order, so an error that carries codes of two groups takes the earlier group.
 */
#include "data/IBError.h"

#include <ibase.h>

#include <initializer_list>

#include "platform/Cp932.h"

namespace data {

// The message is the column name between two CP932 fragments, and Column keeps the bare name for
// callers.
EFieldNotFound::EFieldNotFound(const std::string& column)
    : std::runtime_error(platform::Sjis("列 ") + column + platform::Sjis(" が見つかりません。")),
      Column(column) {}

namespace {

// Well-formed UTF-8 (by its byte pattern) holding at least one non-ASCII character.
bool IsNonAsciiUtf8(const std::string& s) {
  bool nonAscii = false;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    nonAscii = true;
    // Lead bytes C2–DF, E0–EF and F0–F4 announce one, two or three continuation bytes. Any other
    // lead byte, such as C0, C1, F5–FF or a stray continuation byte, gives 0 and makes the text
    // count as not UTF-8.
    const size_t extra = c >= 0xC2 && c <= 0xDF   ? 1
                         : c >= 0xE0 && c <= 0xEF ? 2
                         : c >= 0xF0 && c <= 0xF4 ? 3
                                                  : 0;
    // A sequence that runs past the end is refused too, because its last continuation byte would
    // sit at index i + extra, which must be below the size.
    if (extra == 0 || i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return nonAscii;
}

}  // namespace

ErrorCategory CategoryOf(const EIBError& error) {
  const auto any = [&error](std::initializer_list<ISC_STATUS> codes) {
    for (const ISC_STATUS code : codes) {
      if (error.Has(static_cast<int32_t>(code))) return true;
    }
    return false;
  };
  if (any({isc_network_error, isc_connect_reject, isc_net_read_err, isc_net_write_err,
           isc_lost_db_connection})) {
    return ErrorCategory::ConnectionLost;
  }
  if (any({isc_bad_db_format, isc_wrong_ods})) return ErrorCategory::NotADatabase;
  if (any({isc_dsql_relation_err, isc_dsql_field_err})) {
    return ErrorCategory::MissingTableOrColumn;
  }
  if (any({isc_lock_conflict, isc_deadlock, isc_update_conflict})) {
    return ErrorCategory::LockConflict;
  }
  return ErrorCategory::Other;
}

bool EIBError::Has(int32_t code) const {
  if (code == IBErrorCode) return true;
  for (const int32_t c : Codes) {
    if (c == code) return true;
  }
  return false;
}

bool StatusFailed(const intptr_t* status) {
  return status[0] == 1 && status[1] != 0;
}

void RaiseStatus(const intptr_t* status) {
  static_assert(sizeof(ISC_STATUS) == sizeof(intptr_t));
  const ISC_STATUS* vector = reinterpret_cast<const ISC_STATUS*>(status);
  int32_t sqlCode = isc_sqlcode(vector);
  int32_t code = static_cast<int32_t>(vector[1]);
  std::string message;
  char line[1024];
  const ISC_STATUS* walk = vector;
  // fb_interpret advances walk past each message it renders and returns 0 when none is left, so
  // every line of the vector is joined.
  while (fb_interpret(line, sizeof line, &walk) > 0) {
    if (!message.empty()) message += "\r\n";
    message += line;
  }
  // File names come back as the file system spells them (UTF-8); the system's text is CP932.
  if (IsNonAsciiUtf8(message)) message = platform::Utf8ToCp932(message);
  EIBError error(message, sqlCode, code);
  // Each argument is a kind and a value (a counted string has two), within the array's length.
  for (int i = 0; i + 1 < ISC_STATUS_LENGTH && vector[i] != isc_arg_end; i += 2) {
    if (vector[i] == isc_arg_gds) {
      error.Codes.push_back(static_cast<int32_t>(vector[i + 1]));
    } else if (vector[i] == isc_arg_unix || vector[i] == isc_arg_win32) {
      if (error.OsError == 0) error.OsError = static_cast<int>(vector[i + 1]);
    } else if (vector[i] == isc_arg_cstring) {
      ++i;
    }
  }
  throw error;
}

}  // namespace data
