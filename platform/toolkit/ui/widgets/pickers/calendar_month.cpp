#include "platform/toolkit/ui/widgets/pickers/calendar_month.h"

#include <algorithm>

namespace korvel::toolkit::ui {

unsigned CalendarMonth::days() const {
  return static_cast<unsigned>((_month / std::chrono::last).day());
}

unsigned CalendarMonth::leadingBlanks() const {
  const std::chrono::weekday first{std::chrono::sys_days(_month / std::chrono::day(1))};
  return static_cast<unsigned>((first - _firstWeekday).count());
}

CalendarDay addDays(CalendarDay day, int days) {
  return CalendarDay(std::chrono::sys_days(day) + std::chrono::days(days));
}

CalendarDay addMonths(CalendarDay day, int months) {
  const std::chrono::year_month month = day.year() / day.month() + std::chrono::months(months);
  const std::chrono::day last = (month / std::chrono::last).day();
  return month / std::min(day.day(), last);
}

CalendarDay clampDay(CalendarDay day, CalendarDay first, CalendarDay last) {
  if (last < first) last = first;
  return std::clamp(day, first, last);
}

}  // namespace korvel::toolkit::ui
