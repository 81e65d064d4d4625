#pragma once

// The calendar arithmetic of the date picker: a month page laid out in weeks that start on
// the locale's first weekday, days kept inside the picker's bounds, and moves by days and
// months that stay inside them.
//
//   CalendarMonth page(2027y / January, Monday);
//   page.leadingBlanks();                          // 4: January 1, 2027 is a Friday
//   page.weeks();                                  // 5
//   clampDay(2026y / December / 24d, first, last); // first when before it
//   addMonths(2027y / January / 31d, 1);           // 2027-02-28

#include <chrono>

namespace korvel::toolkit::ui {

using CalendarDay = std::chrono::year_month_day;

class CalendarMonth {
 public:
  CalendarMonth(std::chrono::year_month month, std::chrono::weekday firstWeekday)
      : _month(month), _firstWeekday(firstWeekday) {}

  std::chrono::year_month month() const { return _month; }
  unsigned days() const;
  // Empty cells before the first day in its week row.
  unsigned leadingBlanks() const;
  // Week rows the month takes (4 to 6).
  unsigned weeks() const { return (leadingBlanks() + days() + 6) / 7; }
  // The weekday of column `column` (0 = the first column).
  std::chrono::weekday weekdayOfColumn(unsigned column) const { return _firstWeekday + std::chrono::days(column); }

 private:
  std::chrono::year_month _month;
  std::chrono::weekday _firstWeekday;
};

// The day `days` later (earlier for a negative count).
CalendarDay addDays(CalendarDay day, int days);
// The same day `months` later, or the month's last day where it has no such day.
CalendarDay addMonths(CalendarDay day, int months);
// `day` moved into [first, last].
CalendarDay clampDay(CalendarDay day, CalendarDay first, CalendarDay last);

}  // namespace korvel::toolkit::ui
