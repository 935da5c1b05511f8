#include "data/IBError.h"

#include <ibase.h>

#include "platform/Cp932.h"

namespace data {

EFieldNotFound::EFieldNotFound(const std::string& column)
    : std::runtime_error(platform::Sjis("列 ") + column + platform::Sjis(" が見つかりません。")),
      Column(column) {}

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
  throw EIBError(message, sqlCode, code);
}

}  // namespace data
