#pragma once

// Application routes as the tunnel core takes them: a map from a program key to "direct"
// (the program's traffic goes around the tunnel) or a service id (it leaves through that
// service's exit).
//
//   AppRouteMap routes = appRouteCoreRoutes(presets);                 // "direct" wins
//   routes = appRoutesToKnownExits(routes, knownServiceIds);          // exits still on the account
//   routes = appRoutesForPlatform(routes, [](std::size_t n) { ... }); // Windows program paths only

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/local_stores/route_presets/app_route_preset.h"

namespace korvel::app {

using AppRouteMap = std::map<std::string, std::string>;

// Every program of a "direct" preset maps to "direct"; then every program of a preset that
// names a service maps to that service unless it is already there.
AppRouteMap appRouteCoreRoutes(const std::vector<AppRoutePreset>& presets);

// Without a set, the routes unchanged; otherwise without the routes whose exit is a service
// id that is not in the set ("direct" always stays).
AppRouteMap appRoutesToKnownExits(const AppRouteMap& routes, const std::optional<std::set<std::string>>& knownExits);

// Only the routes whose program key is a Windows program path: not empty, at most 1024 bytes,
// no comma, line feed or NUL, a backslash in it and no leading "/". When some were dropped,
// `dropped` is called with their number.
AppRouteMap appRoutesForPlatform(const AppRouteMap& routes, const std::function<void(std::size_t)>& dropped);

// The presets a service brings along for its users ("shared_app_presets"); empty when it has
// none or the member is no list.
std::vector<AppRoutePreset> sharedAppPresetsOf(const ActiveService& service);

}  // namespace korvel::app
