/*
 * TCurrency conversions keep amounts as a signed count of ten-thousandths and never let an
 * out-of-range value wrap. FromDouble and ScaledToUnits saturate, and TryParse refuses a whole
 * part too large to scale.
 */
#include "platform/Currency.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace platform {

TCurrency TCurrency::FromDouble(double v) {
  const double scaled = v * kScale;
  if (std::isnan(scaled)) return TCurrency{0};
  // Beyond the range the value saturates: a huge amount must not wrap to zero or flip sign.
  if (scaled >= 9223372036854775807.0) return TCurrency{INT64_MAX};
  if (scaled <= -9223372036854775808.0) return TCurrency{INT64_MIN};
  // llround rounds halves away from zero, so a scaled -2.5 becomes -3.
  return TCurrency{std::llround(scaled)};
}

std::string TCurrency::ToString() const {
  // Negating through uint64_t keeps the magnitude of INT64_MIN representable.
  uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  std::string text = std::to_string(magnitude / kScale);
  uint64_t fraction = magnitude % kScale;
  if (fraction != 0) {
    // Adding kScale pads the fraction to four digits before the leading 1 is cut: fraction 50
    // gives "10050", then "0050", trimmed to "005".
    std::string digits = std::to_string(fraction + kScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return units < 0 ? "-" + text : text;
}

bool TCurrency::TryParse(const std::string& text, TCurrency& out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0, fraction = 0;
  int fractionDigits = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Stops before whole * kScale plus a rounded fraction could exceed INT64_MAX.
    if (whole > (INT64_MAX / kScale - 9) / 10) return false;
    whole = whole * 10 + (text[i] - '0');
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      digits = true;
      if (fractionDigits < 4) {
        fraction = fraction * 10 + (text[i] - '0');
        ++fractionDigits;
      } else if (fractionDigits == 4) {
        // Digits after the fifth are ignored. A carry from 0.99995 makes fraction 10000, which
        // adds one whole unit in the sum below.
        if (text[i] >= '5') ++fraction;  // round on the fifth decimal
        ++fractionDigits;
      }
    }
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (!digits || i != text.size()) return false;
  for (int d = std::min(fractionDigits, 4); d < 4; ++d) fraction *= 10;
  int64_t units = whole * kScale + fraction;
  out.units = negative ? -units : units;
  return true;
}

int64_t ScaledToUnits(int64_t value, int scale) {
  int shift = scale + 4;
  if (shift >= 0) {
    for (int k = 0; k < shift; ++k) {
      // Saturates rather than wraps: 2^60 * 10^4 would be exactly 0 in 64 bits.
      if (value > INT64_MAX / 10) return INT64_MAX;
      if (value < INT64_MIN / 10) return INT64_MIN;
      value *= 10;
    }
    return value;
  }
  int64_t divisor = 1;
  for (int k = 0; k < -shift && divisor <= INT64_MAX / 10; ++k) divisor *= 10;
  int64_t q = value / divisor;
  int64_t r = value % divisor;
  // Rounds the quotient half away from zero: 150 at scale -6 divides by 100 to 1 remainder 50, and
  // becomes 2.
  if (std::llabs(r) * 2 >= divisor) q += value < 0 ? -1 : 1;
  return q;
}

}  // namespace platform
