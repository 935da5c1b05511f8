/*
 * Checks the conversion between calendar dates and serial day counts, whose day 0 is 30 December
 * 1899, and the leap-year and month-length rules it relies on.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateTime, SerialNumbersOfTheDateTimeEpoch) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
  EXPECT_EQ(DecodeDate(45351.75), (CalendarDate{2024, 2, 29})) << "the time of day is ignored";
  // Serial -1.25 keeps its whole part -1, the day before day 0; flooring would have given 28
  // December.
  EXPECT_EQ(DecodeDate(-1.25), (CalendarDate{1899, 12, 29}));
}

TEST(DateTime, RoundTripOverCenturies) {
  for (int y : {1, 1600, 1900, 2000, 2023, 2024, 2100, 9999}) {
    for (int m = 1; m <= 12; ++m) {
      int d = DaysInMonth(y, m);
      EXPECT_EQ(DecodeDate(EncodeDate(y, m, d)), (CalendarDate{y, m, d}));
    }
  }
}

TEST(DateTime, LeapYears) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
}
