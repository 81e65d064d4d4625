#pragma once

#include "lib/time/clock.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace korvel::time {

// Calendar instants at microsecond resolution: the resolution of dates in the UI toolkit,
// with a range of about ±292,000 years, so that year 0, year 9999 and the expanded years of
// ISO-8601 texts are representable (WallTime, in nanoseconds, spans only 1678 to 2262).
using MicroTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// Truncates toward the past: an instant 1 ns before a microsecond boundary belongs to the
// microsecond before it, as a date shown for it should.
inline MicroTime toMicroTime(WallTime t) {
  return std::chrono::floor<std::chrono::microseconds>(t);
}

// Nullopt when the instant lies outside WallTime's range.
inline std::optional<WallTime> toWallTime(MicroTime t) {
  std::int64_t nanos = 0;
  if (__builtin_mul_overflow(t.time_since_epoch().count(), std::int64_t{1000}, &nanos)) {
    return std::nullopt;
  }
  return WallTime(std::chrono::nanoseconds(nanos));
}

}  // namespace korvel::time
