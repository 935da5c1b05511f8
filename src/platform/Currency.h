// Money: a fixed-point amount with four decimals, held as a signed count of ten-thousandths.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct TCurrency {
  int64_t units = 0;  // ten-thousandths
  bool operator==(const TCurrency&) const = default;

  static constexpr int64_t kScale = 10000;
  static TCurrency FromUnits(int64_t u) { return TCurrency{u}; }
  static TCurrency FromInteger(int64_t v) { return TCurrency{v * kScale}; }
  // Rounded to the nearest ten-thousandth, halves away from zero; saturated at the
  // limits of the range; NaN is 0.
  static TCurrency FromDouble(double v);
  // A decimal number with at most four decimals; false when the text is not one.
  static bool TryParse(const std::string& text, TCurrency& out);

  double ToDouble() const { return static_cast<double>(units) / kScale; }
  // The shortest decimal form without trailing zeros: 1234.5, 100, -0.0001.
  std::string ToString() const;

  auto operator<=>(const TCurrency&) const = default;
};

// value * 10^scale as ten-thousandths, rounded to the nearest, halves away from zero;
// saturated at INT64_MIN and INT64_MAX, so a non-zero value never becomes zero.
int64_t ScaledToUnits(int64_t value, int scale);

}  // namespace platform
