#pragma once

// detectLeak: whether traffic leaves outside the tunnel. A route check that says the routes
// are not captured is a leak; an exit address among the service's own addresses is none; an
// exit address equal to the one seen with the tunnel down is a leak; anything else is unknown.
//
//   LeakCheck leak = detectLeak(directExitIp, exitIp, expectedExitIps, routesCaptured);

#include <optional>
#include <string>
#include <vector>

#include "app/services/quality/connection_check/connection_check_types.h"

namespace korvel::app {

LeakCheck detectLeak(const std::string& directExitIp, const std::string& exitIp,
                     const std::vector<std::string>& expectedExitIps, std::optional<bool> routesCaptured);

}  // namespace korvel::app
