#include "platform/Currency.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(ScaledToUnits(-50, -6), -1);
  EXPECT_EQ(ScaledToUnits(7, 0), 70000);
  EXPECT_EQ(TCurrency::FromDouble(2.00005).units, 20001);
}
