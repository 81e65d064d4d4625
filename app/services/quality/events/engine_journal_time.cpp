#include "app/services/quality/events/engine_journal_time.h"

#include <cstdint>

#include "lib/text/number_text.h"
#include "lib/time/civil_time.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

namespace {

// "MM-DD HH:MM:SS" and the blank after it.
constexpr std::size_t kStampLength = 14;
// A stamp up to a day ahead of now is this year's (a clock set back, a zone that changed
// its offset); one further ahead was written last year.
constexpr time::Duration kAheadAllowed = std::chrono::hours(24);

std::optional<int> twoDigits(std::string_view line, std::size_t at) {
  const std::optional<std::uint64_t> value = text::wholeNumber(line.substr(at, 2));
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<time::WallTime> engineJournalLineTime(std::string_view text, time::WallTime now,
                                                    const time::UtcOffsetAt& offset) {
  if (text.size() <= kStampLength || text[2] != '-' || text[5] != ' ' || text[8] != ':' || text[11] != ':' ||
      text[kStampLength] != ' ') {
    return std::nullopt;
  }
  const std::optional<int> month = twoDigits(text, 0);
  const std::optional<int> day = twoDigits(text, 3);
  const std::optional<int> hour = twoDigits(text, 6);
  const std::optional<int> minute = twoDigits(text, 9);
  const std::optional<int> second = twoDigits(text, 12);
  if (!month || !day || !hour || !minute || !second) return std::nullopt;
  const std::chrono::seconds shift = offset(now);
  const int year = time::localCivil(now, offset).year;
  for (const int candidate : {year, year - 1}) {
    // The local reading as if it were UTC, then moved back by the zone's offset.
    const std::optional<time::MicroTime> local = time::fromCivil(
        {.year = candidate, .month = *month, .day = *day, .hour = *hour, .minute = *minute, .second = *second});
    if (!local) continue;
    const std::optional<time::WallTime> at = time::toWallTime(*local - shift);
    if (!at) continue;
    if (*at > now + kAheadAllowed) continue;
    return at;
  }
  return std::nullopt;
}

}  // namespace korvel::app
