// Month, closing-date and quarter-table arithmetic of the accounting information.
// Only the date part of a date-time counts.
#pragma once

#include "platform/DateTime.h"

namespace core {

using platform::TDateTime;

// The date n calendar months later (earlier for negative n), the day clamped to the target month.
TDateTime AddMonthsClamped(int n, TDateTime date);

// The closing date of the month in which the date is booked. Closing day 1 to 28:
// that day; 99: the month's last day; anything else: the date unchanged.
TDateTime ClosingDate(int closingDay, TDateTime date);

// Signed months from the closing month of from to the closing month of to.
int ClosingMonthsBetween(int closingDay, TDateTime from, TDateTime to);

// 1-based row of the month in the 16-row quarter table (subtotal rows 4, 8, 12
// and 16 are never produced), or -1 outside the twelve months.
int PeriodSlot(int closingDay, TDateTime from, TDateTime toA, TDateTime toB);

// 0-based row of month m in the quarter table (rows 3, 7, 11, 15 skipped), or 0.
int MonthSlot(int m);

}  // namespace core
