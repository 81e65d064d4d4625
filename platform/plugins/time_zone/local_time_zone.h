#pragma once

// LocalTimeZone: the user's time zone as an IANA name ("Europe/Berlin").
//
//   zone->localTimeZone()          // Future<std::string>
//   zone->availableTimeZones()     // Future<std::vector<std::string>>, the canonical names

#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class LocalTimeZone {
 public:
  virtual ~LocalTimeZone() = default;

  virtual toolkit::async::Future<std::string> localTimeZone() = 0;
  virtual toolkit::async::Future<std::vector<std::string>> availableTimeZones() = 0;
};

}  // namespace korvel::plugins
