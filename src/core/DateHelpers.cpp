/*
 * Works on decoded calendar dates. Months are added through one running month count, and a closing
 * day maps each date to a closing date. Two closing dates give a month difference, and that
 * difference or a month number picks a row of a quarter table that leaves every fourth row for a
 * subtotal.
 */
#include "core/DateHelpers.h"

#include <algorithm>

namespace core {

using platform::CalendarDate;
using platform::DaysInMonth;
using platform::DecodeDate;
using platform::EncodeDate;

namespace {
bool IsClosingDay(int c) {
  return (c >= 1 && c <= 28) || c == 99;
}
}  // namespace

TDateTime AddMonthsClamped(int n, TDateTime date) {
  CalendarDate d = DecodeDate(date);
  // The month is counted from year 0. For 2024-01 with n = -1, t = 24288, which gives month 0;
  // that becomes December 2023.
  long long t = static_cast<long long>(d.year) * 12 + d.month + n;
  int year = static_cast<int>(t / 12);
  int month = static_cast<int>(t % 12);
  if (month == 0) {
    month = 12;
    --year;
  }
  // The day is clamped to the target month: 2023-01-31 plus one month gives 2023-02-28.
  int day = std::min(d.day, DaysInMonth(year, month));
  return EncodeDate(year, month, day);
}

TDateTime ClosingDate(int closingDay, TDateTime date) {
  if (!IsClosingDay(closingDay)) return date;
  CalendarDate d = DecodeDate(date);
  // A day past the closing day belongs to the next month's closing. With closing day 20,
  // 2024-01-25 moves to 2024-02-20. Day 99 never shifts.
  int shift = (closingDay != 99 && closingDay < d.day) ? 1 : 0;
  CalendarDate m = DecodeDate(AddMonthsClamped(shift, date));
  int day = closingDay == 99 ? DaysInMonth(m.year, m.month) : closingDay;
  return EncodeDate(m.year, m.month, day);
}

int ClosingMonthsBetween(int closingDay, TDateTime from, TDateTime to) {
  CalendarDate f = DecodeDate(ClosingDate(closingDay, from));
  CalendarDate t = DecodeDate(ClosingDate(closingDay, to));
  return (t.year - f.year) * 12 + (t.month - f.month);
}

int PeriodSlot(int closingDay, TDateTime from, TDateTime toA, TDateTime toB) {
  int g = std::min(ClosingMonthsBetween(closingDay, from, toA),
                   ClosingMonthsBetween(closingDay, from, toB));
  if (g < 0 || g > 11) return -1;
  // One subtotal row is skipped after every three months: g = 3 gives row 5.
  return g + g / 3 + 1;
}

int MonthSlot(int m) {
  if (m < 1 || m > 12) return 0;
  return m - 1 + (m - 1) / 3;
}

}  // namespace core
