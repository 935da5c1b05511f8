#include "data/IBError.h"

#include <ibase.h>

#include "platform/Cp932.h"

namespace data {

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
    const size_t extra = c >= 0xC2 && c <= 0xDF   ? 1
                         : c >= 0xE0 && c <= 0xEF ? 2
                         : c >= 0xF0 && c <= 0xF4 ? 3
                                                  : 0;
    if (extra == 0 || i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return nonAscii;
}

}  // namespace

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
  while (fb_interpret(line, sizeof line, &walk) > 0) {
    if (!message.empty()) message += "\r\n";
    message += line;
  }
  // File names come back as the file system spells them (UTF-8); the system's text is CP932.
  if (IsNonAsciiUtf8(message)) message = platform::Utf8ToCp932(message);
  throw EIBError(message, sqlCode, code);
}

}  // namespace data
