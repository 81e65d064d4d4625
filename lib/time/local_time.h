#pragma once

#include "lib/time/civil_time.h"
#include "lib/time/clock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/micro_time.h"

namespace korvel::time {

// The local zone's offset east of UTC at an instant.
using UtcOffsetAt = std::function<std::chrono::seconds(WallTime at)>;

// The offset of the process's local zone (TZ, else the system's zone) at that instant, as
// the C library reads it; zero when it cannot be read.
std::chrono::seconds processUtcOffset(WallTime at);

// An ISO 8601 date and time (the forms parseIso8601 reads) where a text without a zone is
// local time at the zone's offset then; a text with a zone keeps its own.
//   parseIso8601Local("2026-03-01T10:00:00")      // 10:00 on the device's clock
std::optional<MicroTime> parseIso8601Local(std::string_view text, const UtcOffsetAt& offset = processUtcOffset);

// The local calendar reading of an instant at the zone's offset then.
CivilTime localCivil(WallTime at, const UtcOffsetAt& offset);

// The instant at which the local clock reads `reading` (seconds and below included). The
// zone's offset is taken at the reading and checked once at the first guess, so a reading
// next to a daylight-saving change still lands on its own hour; a reading the change skips
// lands after it. None for fields out of range or an instant outside WallTime's range.
//   localInstant({.year = 2026, .month = 3, .day = 1, .hour = 9}, processUtcOffset)
std::optional<WallTime> localInstant(const CivilTime& reading, const UtcOffsetAt& offset);

// The local wall-clock reading of an instant as "HH:MM" (24-hour).
//   localClockText(endsAt, processUtcOffset)   // "21:05"
std::string localClockText(WallTime at, const UtcOffsetAt& offset);

}  // namespace korvel::time
