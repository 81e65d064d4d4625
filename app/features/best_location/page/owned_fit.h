#pragma once

// The owned location that the single-mode results offer instead of buying: nearly as fast
// as the best location abroad and not already among the listed ones.
//
//   if (std::optional<LocationLatency> mine = ownedFit(outcome, outcome.topAbroad(), owned)) offer(*mine);

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"

namespace korvel::app {

// The first answering owned location of the outcome outside the client country (any
// country when that is unknown), unless the top list holds it; offered when its latency is
// at most the best one's plus half of it, the margin being at least 40 ms.
std::optional<LocationLatency> ownedFit(const BestLocationResult& outcome, const std::vector<LocationLatency>& top,
                                        const std::set<std::string>& owned);

}  // namespace korvel::app
