// Code page 932 (Shift-JIS) text: every string the system keeps is CP932 bytes;
// UTF-8 appears only at the edges (Qt, the terminal, file names on this file system).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Unconvertible characters become '?', as the Windows conversion does by default.
std::string Utf8ToCp932(std::string_view utf8);
// Invalid byte sequences become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Literal helper: a UTF-8 source literal as CP932 bytes. A character without a
// CP932 form is a programming error and throws std::logic_error.
std::string Sjis(std::string_view utf8Literal);

// First byte of a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
inline bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Second byte of a double-byte CP932 character (0x40-0x7E, 0x80-0xFC).
inline bool IsTrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// ASCII letters upper-cased; trail bytes of double-byte characters are left alone.
std::string UpperAscii(std::string_view cp932);

// Case-insensitive equality for ASCII letters, double-byte aware; allocates nothing.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace platform
