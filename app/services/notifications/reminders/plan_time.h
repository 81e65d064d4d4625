#pragma once

// The calendar side of the reminder plan: the date an instant carries, a whole hour on a
// date in the device's zone, the plan's date text and the move out of quiet hours.
//
//   time::WallTime at = plan_time::atHour(plan_time::dateOf(paidUntil, offset), 10, offset);
//   std::string shown = plan_time::dateText(plan_time::dateOf(paidUntil, offset));   // "05.03.2026"

#include <string>

#include "app/services/notifications/reminders/reminder_plan.h"
#include "lib/time/clock.h"
#include "lib/time/local_time.h"

namespace korvel::app::plan_time {

struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};

// The local date, or the UTC date for an instant that carries one.
CalendarDate dateOf(const ReminderTime& t, const time::UtcOffsetAt& offset);
// The local date of a local instant.
CalendarDate localDateOf(time::WallTime t, const time::UtcOffsetAt& offset);
// hour:00 local time on the date.
time::WallTime atHour(const CalendarDate& date, int hour, const time::UtcOffsetAt& offset);
// Day and month with two digits, then the year, separated by points.
std::string dateText(const CalendarDate& date);

// The time unchanged outside quiet hours from `startHour` to `endHour` (equal: none); a
// quiet time moved to endHour:00 of its date, or of the next date when the period wraps
// midnight and the time lies before midnight.
time::WallTime outsideQuietHours(time::WallTime at, int startHour, int endHour, const time::UtcOffsetAt& offset);

}  // namespace korvel::app::plan_time
