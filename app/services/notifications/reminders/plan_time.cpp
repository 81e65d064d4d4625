#include "app/services/notifications/reminders/plan_time.h"

#include <chrono>

#include "lib/time/civil_time.h"
#include "lib/time/micro_time.h"

namespace korvel::app::plan_time {

namespace {

CalendarDate dateFrom(const time::CivilTime& civil) { return {civil.year, civil.month, civil.day}; }

}  // namespace

CalendarDate dateOf(const ReminderTime& t, const time::UtcOffsetAt& offset) {
  if (t.utcDate) return dateFrom(time::toCivil(time::toMicroTime(t.at)));
  return localDateOf(t.at, offset);
}

CalendarDate localDateOf(time::WallTime t, const time::UtcOffsetAt& offset) {
  return dateFrom(time::localCivil(t, offset));
}

time::WallTime atHour(const CalendarDate& date, int hour, const time::UtcOffsetAt& offset) {
  const std::optional<time::MicroTime> asUtc =
      time::fromCivil({.year = date.year, .month = date.month, .day = date.day, .hour = hour});
  if (!asUtc) return time::WallTime{};
  const time::WallTime reading = time::toWallTime(*asUtc).value_or(time::WallTime{});
  // The zone's offset at the local reading, corrected once with the offset at the first
  // guess, so a date next to a daylight-saving change still lands on its own hour.
  const time::WallTime guess = reading - offset(reading);
  return reading - offset(guess);
}

std::string dateText(const CalendarDate& date) {
  std::string out;
  time::appendZeroPadded(out, date.day, 2);
  out += '.';
  time::appendZeroPadded(out, date.month, 2);
  out += '.';
  time::appendZeroPadded(out, date.year, 4);
  return out;
}

time::WallTime outsideQuietHours(time::WallTime at, int startHour, int endHour, const time::UtcOffsetAt& offset) {
  if (startHour == endHour) return at;
  const time::CivilTime local = time::localCivil(at, offset);
  const int h = local.hour;
  const bool wraps = startHour > endHour;
  const bool quiet = wraps ? (h >= startHour || h < endHour) : (startHour <= h && h < endHour);
  if (!quiet) return at;
  CalendarDate date = dateFrom(local);
  if (wraps && h >= startHour) {
    const time::WallTime midnight = atHour(date, 0, offset);
    date = localDateOf(midnight + std::chrono::hours(24), offset);
  }
  return atHour(date, endHour, offset);
}

}  // namespace korvel::app::plan_time

namespace korvel::app {

std::optional<ReminderTime> reminderTimeFromText(std::string_view text, const time::UtcOffsetAt& offset) {
  const std::optional<time::MicroTime> parsed = time::parseIso8601Local(text, offset);
  if (!parsed) return std::nullopt;
  const std::optional<time::WallTime> at = time::toWallTime(*parsed);
  if (!at) return std::nullopt;
  // A zone can only follow a time, and the time follows the date's ten or more characters.
  const std::size_t separator = text.find_first_of("Tt ", 8);
  const bool zoned = separator != std::string_view::npos &&
                     text.find_first_of("Zz+-", separator + 1) != std::string_view::npos;
  return ReminderTime{*at, zoned};
}

}  // namespace korvel::app
