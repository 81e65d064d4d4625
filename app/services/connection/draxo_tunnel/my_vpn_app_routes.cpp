// Application route exits: the per-program routes a Draxo start hands the tunnel core, from
// the user's saved presets or the presets a shared service brings, kept to exits that are
// still on the account and to program keys this platform names.

#include <set>

#include "app/features/split_tunnel/app_routes.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kPlatform = "windows";

// The ids of the cached services that may carry a program's traffic; none before the cache
// holds a list (nothing is filtered then).
std::optional<std::set<std::string>> knownExits() {
  const std::shared_ptr<const ActiveServiceList> cached =
      ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  if (!cached) return std::nullopt;
  std::set<std::string> ids;
  for (const ActiveServicePtr& service : *cached) {
    if (!service) continue;
    if (service->isGuest() && (service->access() != "guest" || service->isCorporate())) continue;
    ids.insert(service->id());
  }
  return ids;
}

Task<AppRouteMap> exitsTask(ActiveServicePtr service) {
  try {
    if (!service) co_return AppRouteMap{};
    const std::vector<AppRoutePreset> shared = sharedAppPresetsOf(*service);
    if (service->isGuest()) {
      if (service->splitTunneling() && !shared.empty()) co_return appRouteCoreRoutes(shared);
      co_return AppRouteMap{};
    }
    const std::optional<std::set<std::string>> known = knownExits();
    const Future<std::vector<AppRoutePreset>> loaded = AppRoutePresetStore::instance().load();
    std::vector<AppRoutePreset> presets = co_await loaded;
    if (presets.empty() && service->splitTunneling() && !shared.empty()) presets = shared;
    co_return appRoutesToKnownExits(appRouteCoreRoutes(presets), known);
  } catch (...) {
  }
  co_return AppRouteMap{};
}

Task<AppRouteMap> platformExitsTask(ActiveServicePtr service) {
  if (!service || service->isCorporate()) co_return AppRouteMap{};
  const Future<AppRouteMap> all = MyVPN::_appRouteExitsFor(std::move(service));
  const AppRouteMap routes = co_await all;
  co_return appRoutesForPlatform(routes, [](std::size_t dropped) {
    log::debug("APP ROUTES", "skipped " + std::to_string(dropped) + " program preset(s) of another platform (" +
                                 kPlatform + " here)");
  });
}

}  // namespace

Future<std::map<std::string, std::string>> MyVPN::_appRouteExitsFor(ActiveServicePtr service) {
  return exitsTask(std::move(service)).future();
}

Future<std::map<std::string, std::string>> MyVPN::appRouteExitsFor(ActiveServicePtr service) {
  return platformExitsTask(std::move(service)).future();
}

}  // namespace korvel::app
