/*
 * Conversion between CP932 and UTF-8 runs through iconv in Convert, with a shortcut that copies
 * pure-ASCII text without opening a converter. The public converters differ only in direction and
 * in what they do with a character they cannot convert. UpperAscii and SameTextAscii work on CP932
 * bytes directly and step over each lead byte's trail byte, so a trail byte in the ASCII letter
 * range is never treated as a letter.
 */
#include "platform/Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace platform {
namespace {

enum class OnInvalid { Replace, Throw };

// One conversion; glibc's "CP932" is the Windows code page (0x8160 <-> U+FF5E).
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, OnInvalid onInvalid) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's failure
    throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  std::string out;
  out.reserve(in.size() * 3 / 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (rc != static_cast<size_t>(-1)) continue;
    // E2BIG only means the chunk buffer filled; its bytes are already appended, so iconv simply
    // resumes.
    if (errno == E2BIG) continue;
    if (onInvalid == OnInvalid::Throw) {
      iconv_close(cd);
      throw std::logic_error("text has no " + std::string(to) + " form: " + std::string(in));
    }
    // EILSEQ or EINVAL (truncated sequence): replace one byte (a whole UTF-8 character) and go on.
    size_t skip = 1;
    // For UTF-8 input, the bad lead byte and its continuation bytes (10xxxxxx) are skipped
    // together, so one broken character yields one replacement. CP932 input skips a single byte.
    if (std::string_view(from) == "UTF-8") {
      while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
    }
    out.append(replacement);
    src += skip;
    srcLeft -= skip;
    // Resets the converter's shift state before resuming after the skipped bytes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  // A final call with no input lets iconv write out any pending output before the converter is
  // closed.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, dst - buffer);
  iconv_close(cd);
  return out;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert("CP932", "UTF-8", utf8, "?", OnInvalid::Replace);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD", OnInvalid::Replace);
}

std::string Sjis(std::string_view utf8Literal) {
  if (IsAscii(utf8Literal)) return std::string(utf8Literal);
  return Convert("CP932", "UTF-8", utf8Literal, "", OnInvalid::Throw);
}

std::string UpperAscii(std::string_view cp932) {
  std::string out(cp932);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    // A lead byte's following byte is skipped without being examined; for example, a trail byte
    // 0x61 must not become 'A'.
    if (IsLeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (IsLeadByte(x)) {
      // A double-byte character compares as it stands, trail byte included.
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (upper(x) != upper(y)) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
