#pragma once

// RoutePlan: the settings of a route being planned on the change-location page: whether
// traffic to the user's home country bypasses the route, the catalogue package of a service
// the account already owns that serves as the route's entry (so it is not ordered again), and
// the custom exits (a destination country and the exit serving it).
//
// PendingPairDirect: a single location to be ordered with the home-direct option, as taken
// from a best-location result.

#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/custom_exit.h"

namespace korvel::app {

struct RoutePlan {
  bool homeDirect = false;
  std::optional<std::string> ownedEntryPackageId;
  std::vector<CustomExit> exits;
};

struct PendingPairDirect {
  bool homeDirect = false;
  std::string entryPackageId;

  friend bool operator==(const PendingPairDirect&, const PendingPairDirect&) = default;
};

}  // namespace korvel::app
