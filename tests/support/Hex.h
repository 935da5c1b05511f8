// Bytes written as hexadecimal, for exact CP932 expectations.
#pragma once

#include <string>

namespace testsupport {

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

}  // namespace testsupport
