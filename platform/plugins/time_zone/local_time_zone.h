#pragma once

// LocalTimeZone: the user's time zone as an IANA name ("Europe/Berlin").
//
//   zone->localTimeZone()          // Future<std::string>
//   zone->availableTimeZones()     // Future<std::vector<std::string>>, the canonical names
//   zone->utcOffsetAt(now)         // minutes east of UTC in the zone at that instant

#include <chrono>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class LocalTimeZone {
 public:
  virtual ~LocalTimeZone() = default;

  virtual toolkit::async::Future<std::string> localTimeZone() = 0;
  virtual toolkit::async::Future<std::vector<std::string>> availableTimeZones() = 0;
  // The zone's offset from UTC at `at` (daylight saving included), east positive.
  virtual std::chrono::minutes utcOffsetAt(time::WallTime at) const = 0;
};

}  // namespace korvel::plugins
