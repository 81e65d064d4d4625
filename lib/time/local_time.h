#pragma once

#include "lib/time/civil_time.h"
#include "lib/time/clock.h"

#include <chrono>
#include <functional>

namespace korvel::time {

// The local zone's offset east of UTC at an instant.
using UtcOffsetAt = std::function<std::chrono::seconds(WallTime at)>;

// The offset of the process's local zone (TZ, else the system's zone) at that instant, as
// the C library reads it; zero when it cannot be read.
std::chrono::seconds processUtcOffset(WallTime at);

// The local calendar reading of an instant at the zone's offset then.
CivilTime localCivil(WallTime at, const UtcOffsetAt& offset);

}  // namespace korvel::time
