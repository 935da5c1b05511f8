/*
 * Fills a printf-like format with integers in one left-to-right pass: plain characters are copied,
 * "%%" gives a percent sign, and each specifier is parsed as an optional "index:", an optional
 * "-", a width, an optional ".precision" and a type of d, u or x in either case. Any malformed
 * specifier or missing value makes the whole call false, with out holding what was built up to
 * that point.
 */
#include "engine/PageNumberFormat.h"

#include <cctype>
#include <cstdio>

namespace engine {
namespace {

// Reads decimal digits from i into n and leaves i after them; false when no digit is there or the
// value passes 1000.
bool ReadNumber(const std::string& f, size_t& i, int& n) {
  if (i >= f.size() || !std::isdigit(static_cast<unsigned char>(f[i]))) return false;
  n = 0;
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
    n = n * 10 + (f[i++] - '0');
    if (n > 1000) return false;
  }
  return true;
}

}  // namespace

bool FormatIntegers(const std::string& f, const std::vector<long long>& values, std::string& out) {
  out.clear();
  size_t next = 0;
  for (size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    ++i;
    if (i < f.size() && f[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    size_t save = i;
    int index = -1, n = 0;
    if (ReadNumber(f, i, n) && i < f.size() && f[i] == ':') {
      index = n;
      ++i;
    } else {
      // No colon followed, so the same digits are read again as the width: in "%5d" the 5 is a
      // width, not an index.
      i = save;
    }
    bool left = false;
    if (i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, precision = -1;
    if (i < f.size() && f[i] == '*') return false;
    ReadNumber(f, i, width);
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (!ReadNumber(f, i, precision)) return false;
    }
    if (i >= f.size()) return false;
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i++])));
    if (type != 'd' && type != 'u' && type != 'x') return false;
    // Without an index the value after the last one used is taken: "%2:d %d" uses values[2] and
    // then values[3].
    size_t arg = index >= 0 ? static_cast<size_t>(index) : next;
    if (arg >= values.size()) return false;
    next = arg + 1;
    long long v = values[arg];
    char digits[64];
    if (type == 'x') {
      std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(v));
    } else if (type == 'u') {
      std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(v));
    } else {
      // Only the magnitude is printed, so precision zeros go between the sign and the digits: -5
      // under "%.3d" gives "-005".
      std::snprintf(digits, sizeof digits, "%lld", v < 0 ? -v : v);
    }
    std::string body = digits;
    if (precision > 0 && static_cast<int>(body.size()) < precision) {
      body.insert(0, precision - body.size(), '0');
    }
    if (type == 'd' && v < 0) body.insert(0, 1, '-');
    // The width counts the sign: -5 under "%4d" gives "  -5", and under "%-4d" gives "-5  ".
    if (static_cast<int>(body.size()) < width) {
      if (left) {
        body.append(width - body.size(), ' ');
      } else {
        body.insert(0, width - body.size(), ' ');
      }
    }
    out += body;
  }
  return true;
}

}  // namespace engine
