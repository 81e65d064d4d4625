#pragma once

// What a refused or expired profile says about the machine's clock. A profile lives a few
// hours, so a clock that is far off makes every profile look expired (or issued far ahead
// of time); the hint names both times so that the user can see which one is wrong.

#include <chrono>
#include <string>

#include "lib/time/clock.h"

namespace korvel::core::draxo {

// A profile expiring further ahead than this (one day and five minutes) means the clock is
// behind.
inline constexpr time::Duration kClockBehindMargin = std::chrono::seconds(86700);

// The hint for a profile that expires at `expiresAt` when the clock reads `now`, both
// written in RFC 3339 to the second (UTC):
//   expired:       " -- the profile expired at %s and this machine's clock reads %s; check the system clock"
//   far ahead:     " -- the profile expires at %s, more than a day after this machine's clock reads %s; check the system clock"
//   otherwise, and for a zero expiry: empty.
std::string profileClockHint(time::WallTime expiresAt, time::WallTime now);

}  // namespace korvel::core::draxo
