#pragma once

// The device's local calendar as the C library reads it in the process's zone, for the
// gift pages' delivery-moment tests: what the user means by "in two days at 18:30".

#include <chrono>
#include <ctime>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/pickers/calendar_month.h"

namespace korvel::app::testing {

// The day `daysAhead` after the day of `now` at hour:minute, as an instant.
inline time::WallTime localMoment(time::WallTime now, int daysAhead, int hour, int minute) {
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(now));
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_mday += daysAhead;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return std::chrono::time_point_cast<time::Duration>(std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

// The local day of an instant.
inline toolkit::ui::CalendarDay localDay(time::WallTime at) {
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(at));
  std::tm local{};
  localtime_r(&t, &local);
  return std::chrono::year(local.tm_year + 1900) / std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
         std::chrono::day(static_cast<unsigned>(local.tm_mday));
}

}  // namespace korvel::app::testing
