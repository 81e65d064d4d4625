/*
 * Flattens split tunnel presets into one map from program to exit, then narrows it with filters
 * that return a map and leave their input untouched. Conflicts between presets are settled while
 * the map is built, so the filters only take entries out. A separate reader pulls presets from a
 * service's raw JSON, in the form the builder takes.
 */
#include "app/features/split_tunnel/app_routes.h"

namespace korvel::app {

namespace {

constexpr const char* kDirect = "direct";
constexpr std::size_t kMaxProgramKeyBytes = 1024;

bool fitsWindows(const std::string& key) {
  if (key.empty() || key.size() > kMaxProgramKeyBytes) return false;
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the string would
  // end after the line feed.
  if (key.find_first_of(std::string(",\n\0", 3)) != std::string::npos) return false;
  return key.find('\\') != std::string::npos && key.front() != '/';
}

}  // namespace

AppRouteMap appRouteCoreRoutes(const std::vector<AppRoutePreset>& presets) {
  AppRouteMap routes;
  for (const AppRoutePreset& preset : presets) {
    if (preset.destination() != kDirect) continue;
    for (const std::string& program : preset.packages()) routes[program] = kDirect;
  }
  // This pass runs once the direct entries are in, and emplace never overwrites: a program that is
  // direct in one preset and bound to a service in another stays direct, whatever the preset
  // order. Between two services the earlier preset wins.
  for (const AppRoutePreset& preset : presets) {
    if (!AppRoutePreset::isServiceIdDestination(preset.destination())) continue;
    for (const std::string& program : preset.packages()) routes.emplace(program, preset.destination());
  }
  return routes;
}

AppRouteMap appRoutesToKnownExits(const AppRouteMap& routes, const std::optional<std::set<std::string>>& knownExits) {
  if (!knownExits) return routes;
  AppRouteMap kept;
  for (const auto& [program, exit] : routes) {
    // An empty set is not the same as no set: it removes every service exit.
    if (AppRoutePreset::isServiceIdDestination(exit) && !knownExits->contains(exit)) continue;
    kept.emplace(program, exit);
  }
  return kept;
}

AppRouteMap appRoutesForPlatform(const AppRouteMap& routes, const std::function<void(std::size_t)>& dropped) {
  AppRouteMap kept;
  for (const auto& [program, exit] : routes) {
    if (fitsWindows(program)) kept.emplace(program, exit);
  }
  const std::size_t skipped = routes.size() - kept.size();
  if (skipped == 0) return routes;
  if (dropped) dropped(skipped);
  return kept;
}

std::vector<AppRoutePreset> sharedAppPresetsOf(const ActiveService& service) {
  std::vector<AppRoutePreset> presets;
  const json::Json& raw = service.toJson();
  const auto it = raw.find("shared_app_presets");
  if (it == raw.end() || !it->is_array()) return presets;
  for (const json::Json& entry : *it) {
    if (entry.is_object()) presets.push_back(AppRoutePreset::fromJson(entry));
  }
  return presets;
}

}  // namespace korvel::app
