#include "app/services/split_tunnel/app_routes.h"

#include <algorithm>

#include "app/models/app_route_keys.h"

namespace korvel::app {

namespace {

constexpr const char* kDirect = "direct";

template <typename Fits>
std::optional<AppRoutePreset> cutDown(const AppRoutePreset& preset, const Fits& fits) {
  std::vector<std::string> keys;
  for (const std::string& key : preset.packages()) {
    if (fits(key)) keys.push_back(key);
  }
  if (keys.empty()) return std::nullopt;
  std::map<std::string, std::string> labels;
  for (const auto& [key, label] : preset.labels()) {
    if (fits(key)) labels.emplace(key, label);
  }
  return AppRoutePreset(preset.id(), preset.name(), std::move(keys), preset.destination(), std::move(labels),
                        preset.selectedMode());
}

template <typename Fits>
std::vector<AppRoutePreset> cutAll(const std::vector<AppRoutePreset>& presets, const Fits& fits) {
  std::vector<AppRoutePreset> out;
  for (const AppRoutePreset& preset : presets) {
    if (std::optional<AppRoutePreset> part = cutDown(preset, fits)) out.push_back(std::move(*part));
  }
  return out;
}

}  // namespace

std::vector<std::string> appRouteExcludedPackages(const std::vector<AppRoutePreset>& presets) {
  std::vector<std::string> keys;
  for (const AppRoutePreset& preset : presets) {
    if (preset.destination() != kDirect) continue;
    for (const std::string& key : preset.packages()) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  return keys;
}

AppRouteMap appRouteExits(const std::vector<AppRoutePreset>& presets) {
  const std::vector<std::string> excluded = appRouteExcludedPackages(presets);
  AppRouteMap exits;
  for (const AppRoutePreset& preset : presets) {
    const std::optional<std::string> exit = preset.exitServiceId();
    if (!exit) continue;
    for (const std::string& key : preset.packages()) {
      if (std::find(excluded.begin(), excluded.end(), key) == excluded.end()) exits.emplace(key, *exit);
    }
  }
  return exits;
}

AppRouteMap appRouteCoreRoutes(const std::vector<AppRoutePreset>& presets) {
  AppRouteMap routes;
  for (const std::string& key : appRouteExcludedPackages(presets)) routes.emplace(key, kDirect);
  for (const auto& [key, exit] : appRouteExits(presets)) routes.emplace(key, exit);
  return routes;
}

AppRouteMap appRoutesToKnownExits(const AppRouteMap& routes, const std::optional<std::set<std::string>>& knownExits) {
  if (!knownExits) return routes;
  AppRouteMap kept;
  for (const auto& [program, exit] : routes) {
    if (AppRoutePreset::isServiceId(exit) && !knownExits->contains(exit)) continue;
    kept.emplace(program, exit);
  }
  return kept;
}

AppRouteMap appRoutesForPlatform(const AppRouteMap& routes, const std::function<void(std::size_t)>& dropped) {
  AppRouteMap kept;
  for (const auto& [program, exit] : routes) {
    if (appRouteKeyFitsThisDevice(program)) kept.emplace(program, exit);
  }
  const std::size_t skipped = routes.size() - kept.size();
  if (skipped == 0) return routes;
  if (dropped) dropped(skipped);
  return kept;
}

std::vector<std::string> appRouteDestinations(const std::vector<AppRoutePreset>& presets,
                                              const std::string& entryServiceId) {
  std::vector<std::string> ids;
  for (const AppRoutePreset& preset : presets) {
    const std::optional<std::string> exit = preset.exitServiceId();
    if (!exit || *exit == entryServiceId || std::find(ids.begin(), ids.end(), *exit) != ids.end()) continue;
    ids.push_back(*exit);
  }
  return ids;
}

std::vector<AppRoutePreset> appRoutePresetsForPlatform(const std::vector<AppRoutePreset>& presets,
                                                       AppRoutePlatform platform) {
  if (platform == AppRoutePlatform::unsupported) return {};
  return cutAll(presets, [platform](const std::string& key) { return appRouteKeyFits(key, platform); });
}

std::vector<AppRoutePreset> appRoutePresetsForOtherPlatforms(const std::vector<AppRoutePreset>& presets,
                                                             AppRoutePlatform platform) {
  if (platform == AppRoutePlatform::unsupported) {
    std::vector<AppRoutePreset> copies;
    for (const AppRoutePreset& preset : presets) copies.push_back(AppRoutePreset::fromJson(preset.toJson()));
    return copies;
  }
  return cutAll(presets, [platform](const std::string& key) { return !appRouteKeyFits(key, platform); });
}

std::vector<AppRoutePreset> appRoutePresetsForThisDevice(const std::vector<AppRoutePreset>& presets) {
  return cutAll(presets, [](const std::string& key) { return appRouteKeyFitsThisDevice(key); });
}

std::vector<AppRoutePreset> appRoutePresetsForOtherDevices(const std::vector<AppRoutePreset>& presets) {
  return cutAll(presets, [](const std::string& key) { return !appRouteKeyFitsThisDevice(key); });
}

std::vector<AppRoutePreset> sharedAppPresetsOf(const ActiveService& service) { return service.sharedAppPresets(); }

}  // namespace korvel::app
