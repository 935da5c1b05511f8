// Date-time values: days since 30 December 1899 as a double; the fraction is the
// time of day. For values before that day the integral part still names the day.
#pragma once

namespace platform {

using TDateTime = double;

struct CalendarDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  bool operator==(const CalendarDate&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

TDateTime EncodeDate(int year, int month, int day);
CalendarDate DecodeDate(TDateTime value);

}  // namespace platform
