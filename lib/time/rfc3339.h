#pragma once

// RFC 3339 date-times as signed documents carry them: "2026-01-02T03:04:05Z",
// "2026-01-02T03:04:05.5+01:00". Only the full form reads: a four-digit year, "T", seconds,
// an optional fraction of 1 to 9 digits and a zone of "Z" or a numeric offset.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/clock.h"

namespace korvel::time {

// The instant, at nanosecond resolution. Nullopt for any other form (a date alone, a space
// or lower-case "t" before the time, a missing zone, "+0100", a leap second 60) and for
// fields out of range (month 13, February 30, hour 24, offset 24:00) or an instant outside
// WallTime's range.
std::optional<WallTime> parseRfc3339(std::string_view text);

// The instant in UTC, "Z", with the fraction's trailing zeros left out (none for whole
// seconds): "2026-01-02T03:04:05Z", "2026-01-02T03:04:05.25Z".
std::string formatRfc3339(WallTime t);

// The instant as the clock of a zone `offsetEast` ahead of UTC reads it, with that offset:
// "2026-01-02T04:04:05.5+01:00"; an offset of 0 gives the "Z" form.
std::string formatRfc3339(WallTime t, std::chrono::seconds offsetEast);

}  // namespace korvel::time
