/*
 * Checks TCurrency and ScaledToUnits, which hold amounts as 64-bit counts of ten-thousandths. Text
 * is formatted without trailing zeros and parsed with half-up rounding at the fifth decimal.
 * Scaled database integers and doubles are converted with rounding and saturate at the 64-bit
 * limits instead of wrapping.
 */
#include "platform/Currency.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::ScaledToUnits;
using platform::TCurrency;

TEST(Currency, ShortestTextWithoutTrailingZeros) {
  struct Case {
    int64_t units;
    const char* text;
  } cases[] = {{12345000, "1234.5"}, {1000000, "100"}, {-1, "-0.0001"}, {0, "0"}, {-25000, "-2.5"}};
  for (const Case& c : cases) EXPECT_EQ(TCurrency::FromUnits(c.units).ToString(), c.text);
}

TEST(Currency, ParseRoundsOnTheFifthDecimal) {
  struct Case {
    const char* text;
    bool ok;
    int64_t units;
  } cases[] = {{"1234.5", true, 12345000}, {" -12 ", true, -120000}, {"0.00004", true, 0},
               {"0.00005", true, 1},       {"1.99995", true, 20000}, {"+.5", true, 5000},
               {"abc", false, 0},          {"", false, 0},           {"1,000", false, 0},
               {"1e3", false, 0}};
  for (const Case& c : cases) {
    TCurrency v;
    EXPECT_EQ(TCurrency::TryParse(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.units, c.units) << c.text;
    }
  }
}

TEST(Currency, ScaledIntegersToTenThousandths) {
  EXPECT_EQ(ScaledToUnits(1234567, -2), 123456700);  // NUMERIC(15,2) 12345.67
  EXPECT_EQ(ScaledToUnits(40, -6), 0);               // 0.00004
  EXPECT_EQ(ScaledToUnits(50, -6), 1);               // 0.00005 rounds up
  // Halves round away from zero, so -0.00005 becomes -1 unit.
  EXPECT_EQ(ScaledToUnits(-50, -6), -1);
  EXPECT_EQ(ScaledToUnits(7, 0), 70000);
  EXPECT_EQ(TCurrency::FromDouble(2.00005).units, 20001);
}

TEST(Currency, ScalingSaturatesAtTheLimitsInsteadOfWrapping) {
  struct Case {
    int64_t value;
    int scale;
    int64_t units;
  } cases[] = {
      {int64_t(1) << 60, 0, INT64_MAX},  // * 10^4 wraps to exactly 0 in 64 bits
      {-(int64_t(1) << 60), 0, INT64_MIN},
      {INT64_MAX, 0, INT64_MAX},
      {INT64_MIN, 0, INT64_MIN},
      {999999999999999999, 0, INT64_MAX},  // NUMERIC(18,0)
      {922337203685477, 0, 9223372036854770000},
      {999999999999999999, -4, 999999999999999999},  // NUMERIC(18,4): no scaling
      {INT64_MAX, -18, 92234},
      {INT64_MIN, -18, -92234},
      {32767, 0, 327670000},  // SMALLINT
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledToUnits(c.value, c.scale), c.units) << c.value << " scale " << c.scale;
  }
  EXPECT_EQ(TCurrency::FromDouble(1e300).units, INT64_MAX);
  EXPECT_EQ(TCurrency::FromDouble(-1e300).units, INT64_MIN);
  EXPECT_EQ(TCurrency::FromDouble(HUGE_VAL).units, INT64_MAX);
  // A NaN maps to 0, while infinities saturate like the large finite values.
  EXPECT_EQ(TCurrency::FromDouble(NAN).units, 0);
  EXPECT_EQ(TCurrency::FromDouble(9.2e14).units, 9200000000000000000);
}
