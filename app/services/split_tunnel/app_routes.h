#pragma once

// Application routes as the tunnel core takes them: a map from a program key to "direct"
// (the program's traffic goes around the tunnel) or a service id (it leaves through that
// service's exit). Presets whose destination is "vpn" or empty add nothing: their programs
// follow the tunnel like all other traffic.
//
//   AppRouteMap routes = appRouteCoreRoutes(presets);                 // "direct" wins
//   routes = appRoutesToKnownExits(routes, knownServiceIds);          // exits still on the account
//   routes = appRoutesForPlatform(routes, [](std::size_t n) { ... }); // keys this device matches
//
// The editing pages split presets by the keys this device matches:
//
//   std::vector<AppRoutePreset> mine = appRoutePresetsForThisDevice(presets);
//   std::vector<AppRoutePreset> aside = appRoutePresetsForOtherDevices(presets);   // sent back as they are

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/app_route_keys.h"
#include "app/models/app_route_preset.h"

namespace korvel::app {

// Keys are unique, so the map's order carries no meaning for the core.
using AppRouteMap = std::map<std::string, std::string>;

// The keys of every "direct" preset, in preset and key order, each once.
std::vector<std::string> appRouteExcludedPackages(const std::vector<AppRoutePreset>& presets);

// Key to exit service id for the presets that name a service, leaving out the excluded keys;
// the first preset naming a key wins.
AppRouteMap appRouteExits(const std::vector<AppRoutePreset>& presets);

// Every excluded key to "direct", then the pairs of appRouteExits whose key is not there yet.
AppRouteMap appRouteCoreRoutes(const std::vector<AppRoutePreset>& presets);

// Without a set, the routes unchanged; otherwise without the routes whose exit is a service
// id that is not in the set ("direct" always stays).
AppRouteMap appRoutesToKnownExits(const AppRouteMap& routes, const std::optional<std::set<std::string>>& knownExits);

// Only the routes whose program key this device matches (appRouteKeyFitsThisDevice). When
// some were dropped, `dropped` is called with their number.
AppRouteMap appRoutesForPlatform(const AppRouteMap& routes, const std::function<void(std::size_t)>& dropped);

// The distinct service-id destinations of the presets other than the entry, first seen first.
std::vector<std::string> appRouteDestinations(const std::vector<AppRoutePreset>& presets,
                                              const std::string& entryServiceId);

// Each preset cut down to its keys (and their labels) that fit the platform, keeping id, name,
// destination and selected mode; presets without such keys are left out; none for
// `unsupported`.
std::vector<AppRoutePreset> appRoutePresetsForPlatform(const std::vector<AppRoutePreset>& presets,
                                                       AppRoutePlatform platform);
// The mirror: each preset cut down to the keys that do not fit the platform. For `unsupported`
// every preset, copied through its JSON form (the selected mode is lost, the destination
// checked again).
std::vector<AppRoutePreset> appRoutePresetsForOtherPlatforms(const std::vector<AppRoutePreset>& presets,
                                                             AppRoutePlatform platform);

// The same two cuts by the keys this device matches (appRouteKeyFitsThisDevice).
std::vector<AppRoutePreset> appRoutePresetsForThisDevice(const std::vector<AppRoutePreset>& presets);
std::vector<AppRoutePreset> appRoutePresetsForOtherDevices(const std::vector<AppRoutePreset>& presets);

// The presets a service brings along for its users ("shared_app_presets"); empty when it has
// none or the member is no list; entries that cannot be read are passed over.
std::vector<AppRoutePreset> sharedAppPresetsOf(const ActiveService& service);

}  // namespace korvel::app
