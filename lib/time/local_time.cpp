/*
 * Converts between instants and local calendar readings, with the zone supplied as a function from
 * instant to offset. The conversions borrow the UTC calendar routines: an instant is shifted by
 * the offset and read as if it were UTC, and a reading is taken as UTC first and then shifted
 * back.
 */
#include "lib/time/local_time.h"

#include <cstdio>
#include <ctime>

#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::time {

std::chrono::seconds processUtcOffset(WallTime at) {
  // to_time_t takes the clock's own duration, which can be coarser than nanoseconds on some
  // standard libraries, hence the cast.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(at));
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

CivilTime localCivil(WallTime at, const UtcOffsetAt& offset) {
  const std::chrono::seconds shift = offset ? offset(at) : std::chrono::seconds(0);
  return toCivil(toMicroTime(at) + shift);
}

std::optional<WallTime> localInstant(const CivilTime& reading, const UtcOffsetAt& offset) {
  const std::optional<MicroTime> asUtc = fromCivil(reading);
  if (!asUtc) return std::nullopt;
  const std::optional<WallTime> wall = toWallTime(*asUtc);
  if (!wall) return std::nullopt;
  if (!offset) return wall;
  // The offset depends on the instant being sought, so it is looked up twice. Where +01:00 becomes
  // +02:00 at 01:00Z, reading 01:30 first gets +02:00 and the guess 23:30Z; the offset there is
  // +01:00, giving the right 00:30Z.
  const WallTime guess = *wall - offset(*wall);
  return *wall - offset(guess);
}

std::string localClockText(WallTime at, const UtcOffsetAt& offset) {
  const CivilTime local = localCivil(at, offset);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.hour, local.minute);
  return text;
}

std::optional<MicroTime> parseIso8601Local(std::string_view text, const UtcOffsetAt& offset) {
  const std::optional<MicroTime> asUtc = parseIso8601(text);
  if (!asUtc) return std::nullopt;
  // The reader applies an offset only to a text without a zone: a text that reads alike at
  // two offsets carried its own.
  if (parseIso8601(text, std::chrono::minutes(60)) == asUtc) return asUtc;
  // Dates beyond WallTime's range, such as year 9999, cannot be passed to offset and are read with
  // offset zero.
  const std::optional<WallTime> wall = toWallTime(*asUtc);
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(wall ? offset(*wall) : std::chrono::seconds(0));
  return parseIso8601(text, minutes);
}

}  // namespace korvel::time
