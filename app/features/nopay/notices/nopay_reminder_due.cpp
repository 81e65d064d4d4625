#include "app/features/nopay/notices/nopay_reminder_due.h"

#include <chrono>

#include "lib/time/civil_time.h"

namespace korvel::app {

using namespace std::chrono_literals;

time::WallTime nopayReminderDue(std::string_view kind, time::WallTime base, const time::UtcOffsetAt& offset) {
  if (kind == "remind_2h") return base + 1h;
  // The next local date: the local date read as a UTC midnight, one day on.
  const time::CivilTime local = time::localCivil(base, offset);
  const std::optional<time::MicroTime> midnight =
      time::fromCivil({.year = local.year, .month = local.month, .day = local.day});
  if (!midnight) return base + 24h;
  time::CivilTime due = time::toCivil(*midnight + 24h);
  due.hour = 10;
  const std::optional<time::MicroTime> dueAsUtc = time::fromCivil(due);
  if (!dueAsUtc) return base + 24h;
  const time::WallTime naive = std::chrono::time_point_cast<time::Duration>(*dueAsUtc);
  // The zone's offset at the due time itself, which may differ from the base's across a
  // daylight-saving change.
  const std::chrono::seconds first = offset(naive - offset(base));
  return naive - first;
}

}  // namespace korvel::app
