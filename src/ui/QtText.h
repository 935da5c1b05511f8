// CP932 text to and from Qt strings.
#pragma once

#include <QString>
#include <string>

#include "platform/Cp932.h"

namespace ui {

inline QString Q(const std::string& cp932) {
  return QString::fromStdString(platform::Cp932ToUtf8(cp932));
}

inline std::string FromQ(const QString& text) {
  return platform::Utf8ToCp932(text.toStdString());
}

}  // namespace ui
