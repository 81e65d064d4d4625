#pragma once

// Which destinations of a location split name an exit service the account can no longer use:
// a service id (not the entry's own) that is not among the account's reachable services.
//
//   std::vector<std::string> gone = splitMissingDestinations(config, services, presets);
//   if (!splitDestinationReachable(*service)) ...

#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/app_route_preset.h"
#include "app/models/location_split_config.h"

namespace korvel::app {

// Whether a service can carry a split's traffic: every service of the account's own, and a
// shared seat ("guest" access); never a company seat.
bool splitDestinationReachable(const ActiveService& service);

// The missing exits of the configuration, sorted as texts, each once: the service ids among
// "others", the rules' destinations and the application presets' destinations that differ
// from the entry and name no reachable service. Empty when the configuration has no entry.
std::vector<std::string> splitMissingDestinations(const LocationSplitConfig& config, const ActiveServiceList& services,
                                                  const std::vector<AppRoutePreset>& appPresets);

}  // namespace korvel::app
