/*
 * Compares the service ids a split points at with the services that can carry its traffic and
 * returns those left over.
 */
#include "app/services/split_exits/split_missing_exits.h"

#include <algorithm>
#include <set>

namespace korvel::app {

bool splitDestinationReachable(const ActiveService& service) {
  // Past this test the service is a guest seat, and only the shared kind passes.
  if (!service.isGuest()) return true;
  return service.access() == "guest" && !service.isCorporate();
}

std::vector<std::string> splitMissingDestinations(const LocationSplitConfig& config, const ActiveServiceList& services,
                                                  const std::vector<AppRoutePreset>& appPresets) {
  if (config.entryServiceId.empty()) return {};
  std::set<std::string> reachable;
  for (const ActiveServicePtr& service : services) {
    if (service && splitDestinationReachable(*service)) reachable.insert(service->id());
  }
  std::set<std::string> missing;  // iterates in text order
  auto consider = [&](const std::string& destination) {
    if (!AppRoutePreset::isServiceIdDestination(destination)) return;
    // The entry is excused even when it is not reachable itself.
    if (destination == config.entryServiceId || reachable.contains(destination)) return;
    missing.insert(destination);
  };
  consider(config.others);
  for (const TrafficRule& rule : config.rules) consider(rule.destination);
  for (const AppRoutePreset& preset : appPresets) consider(preset.destination());
  // Text order, not numeric: missing ids 3 and 10 come out as 10, 3.
  return {missing.begin(), missing.end()};
}

}  // namespace korvel::app
