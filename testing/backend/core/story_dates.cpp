/*
 * Counts dates from one start day fixed at construction and rewrites marked strings in a JSON
 * tree. resolve walks the tree, parses the signed day count and hands it to at, which formats the
 * date through day.
 */
#include "testing/backend/core/story_dates.h"

#include <charconv>
#include <cstdio>

#include "lib/time/system_clock.h"
#include "testing/backend/core/backend_settings.h"

namespace korvel::testing::backend {

namespace {

constexpr std::string_view kMarker = "@start";

}  // namespace

StoryDates::StoryDates(const BackendSettings& settings)
    : _start(settings.storyStartDay ? *settings.storyStartDay
                                    : dayOf((settings.clock ? *settings.clock : time::SystemClock::instance()).wallNow())) {}

std::chrono::sys_days StoryDates::dayOf(time::WallTime now) {
  // floor rounds towards the past, so a time before 1970 also lands on its own day.
  return std::chrono::floor<std::chrono::days>(now);
}

std::string StoryDates::day(int offsetDays) const {
  const std::chrono::year_month_day date{_start + std::chrono::days(offsetDays)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

std::string StoryDates::at(int offsetDays, std::string_view rest) const { return day(offsetDays) + std::string(rest); }

json::Json StoryDates::resolve(json::Json value) const {
  if (value.is_object() || value.is_array()) {
    // Iterating an object yields its values, so keys are never rewritten.
    for (json::Json& member : value) member = resolve(std::move(member));
    return value;
  }
  if (!value.is_string()) return value;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.compare(0, kMarker.size(), kMarker) != 0) return value;
  const char* first = text.data() + kMarker.size();
  const char* last = text.data() + text.size();
  // The sign is read by hand because from_chars does not accept a leading plus.
  if (first == last || (*first != '+' && *first != '-')) return value;
  const bool back = *first == '-';
  int days = 0;
  const auto [end, error] = std::from_chars(first + 1, last, days);
  // No digits, or a count too large for int, leaves the text unchanged.
  if (error != std::errc() || end == first + 1) return value;
  // With start day 2027-01-02, "@start-33T12:00:00Z" gives days 33, back true and the rest
  // "T12:00:00Z", hence "2026-11-30T12:00:00Z".
  return at(back ? -days : days, std::string_view(end, static_cast<std::size_t>(last - end)));
}

}  // namespace korvel::testing::backend
