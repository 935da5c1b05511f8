// The reading an edit captures while the user types Japanese: shown as half-width
// katakana, as the accounting product stores readings.
#pragma once

#include <string>

namespace preview {

// Hiragana to katakana, then full-width to half-width forms (UTF-8 in and out).
std::string ToKatakana(const std::string& utf8);
std::string ToHalfWidth(const std::string& utf8);

}  // namespace preview
