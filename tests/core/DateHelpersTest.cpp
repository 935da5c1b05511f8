/*
 * Checks the date helpers with table-driven cases: month shifts that clamp the day, closing-day
 * dates, counts of closing months, and the mapping of month positions onto quarter-table rows. D
 * and Cal turn calendar triples into TDateTime and back, so every case is written and compared as
 * a CalendarDate.
 */
#include "core/DateHelpers.h"

#include <gtest/gtest.h>

using namespace core;
using platform::CalendarDate;
using platform::DecodeDate;
using platform::EncodeDate;

namespace {
TDateTime D(int y, int m, int d) {
  return EncodeDate(y, m, d);
}
CalendarDate Cal(TDateTime t) {
  return DecodeDate(t);
}
}  // namespace

// Jan 31 plus one month has no Feb 31, so the day clamps to Feb 28 in 2023 and Feb 29 in leap
// 2024.
TEST(AddMonthsClamped, ClampsTheDayToTheTargetMonth) {
  struct Case {
    int n;
    CalendarDate from, expected;
  } cases[] = {
      {1, {2023, 1, 31}, {2023, 2, 28}},   {1, {2024, 1, 31}, {2024, 2, 29}},
      {-1, {2023, 3, 31}, {2023, 2, 28}},  {12, {2024, 2, 29}, {2025, 2, 28}},
      {1, {2023, 12, 15}, {2024, 1, 15}},  {-12, {2024, 1, 31}, {2023, 1, 31}},
      {-1, {2024, 1, 10}, {2023, 12, 10}}, {3, {2023, 11, 30}, {2024, 2, 29}},
      {0, {2023, 4, 30}, {2023, 4, 30}},   {1, {2023, 3, 31}, {2023, 4, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cal(AddMonthsClamped(c.n, D(c.from.year, c.from.month, c.from.day))), c.expected)
        << c.n << " months from " << c.from.year << "-" << c.from.month << "-" << c.from.day;
  }
}

// Closing day 20 moves Mar 21 to Apr 20, and 99 means the month end; 0, 29, 31 and -5 leave these
// dates as they are.
TEST(ClosingDate, ClosingDaysAndTheMonthEnd) {
  struct Case {
    int closing;
    CalendarDate date, expected;
  } cases[] = {
      {20, {2024, 3, 20}, {2024, 3, 20}},  {20, {2024, 3, 21}, {2024, 4, 20}},
      {99, {2024, 2, 1}, {2024, 2, 29}},   {99, {2024, 2, 29}, {2024, 2, 29}},
      {99, {2023, 2, 10}, {2023, 2, 28}},  {28, {2023, 1, 29}, {2023, 2, 28}},
      {31, {2023, 5, 17}, {2023, 5, 17}},  {0, {2023, 5, 17}, {2023, 5, 17}},
      {29, {2023, 5, 30}, {2023, 5, 30}},  {-5, {2023, 5, 30}, {2023, 5, 30}},
      {25, {2023, 12, 26}, {2024, 1, 25}}, {1, {2023, 6, 1}, {2023, 6, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cal(ClosingDate(c.closing, D(c.date.year, c.date.month, c.date.day))), c.expected)
        << "closing day " << c.closing;
  }
}

TEST(ClosingDate, KeepsTheTimeOfDayOnlyWhenUnchanged) {
  TDateTime noon = D(2023, 5, 17) + 0.5;
  EXPECT_EQ(ClosingDate(0, noon), noon);
  EXPECT_EQ(ClosingDate(99, noon), D(2023, 5, 31));
}

// With closing day 20, Apr 21 to May 20 stays in one period, while Apr 20 to Apr 21 crosses one
// closing.
TEST(ClosingMonthsBetween, CountsClosingMonths) {
  EXPECT_EQ(ClosingMonthsBetween(99, D(2023, 4, 1), D(2024, 3, 31)), 11);
  EXPECT_EQ(ClosingMonthsBetween(20, D(2023, 4, 21), D(2023, 5, 20)), 0);
  EXPECT_EQ(ClosingMonthsBetween(20, D(2023, 4, 20), D(2023, 4, 21)), 1);
  EXPECT_EQ(ClosingMonthsBetween(99, D(2024, 3, 1), D(2023, 4, 1)), -11);
  EXPECT_EQ(ClosingMonthsBetween(0, D(2023, 1, 31), D(2023, 2, 1)), 1);
}

// The row is offset + 1 + offset / 3, which skips each quarter's subtotal row: offset 9 gives 9 +
// 1 + 3 = 13.
TEST(PeriodSlot, MonthOffsetsToQuarterTableRows) {
  const TDateTime from = D(2023, 4, 1);
  struct Case {
    int offset, row;
  } cases[] = {{0, 1}, {2, 3}, {3, 5}, {5, 7}, {6, 9}, {9, 13}, {11, 15}, {12, -1}, {-1, -1}};
  for (const Case& c : cases) {
    TDateTime to = AddMonthsClamped(c.offset, D(2023, 4, 30));
    EXPECT_EQ(PeriodSlot(99, from, to, to), c.row) << "offset " << c.offset;
  }
}

// Oct 31 is offset 6 and Jul 31 is offset 3, so the row comes from 3.
TEST(PeriodSlot, TakesTheSmallerOfTheTwoOffsets) {
  const TDateTime from = D(2023, 4, 1);
  EXPECT_EQ(PeriodSlot(99, from, D(2023, 10, 31), D(2023, 7, 31)), 5);
  EXPECT_EQ(PeriodSlot(99, from, D(2024, 4, 30), D(2023, 5, 31)), 2);
  EXPECT_EQ(PeriodSlot(99, from, D(2023, 3, 31), D(2023, 5, 31)), -1);
}

// Month m maps to (m - 1) + (m - 1) / 3, so month 12 gives 11 + 3 = 14.
TEST(MonthSlot, SkipsTheSubtotalRows) {
  const int expected[14] = {0, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0};
  for (int m = 0; m <= 13; ++m) EXPECT_EQ(MonthSlot(m), expected[m]) << "month " << m;
  EXPECT_EQ(MonthSlot(-3), 0);
}
