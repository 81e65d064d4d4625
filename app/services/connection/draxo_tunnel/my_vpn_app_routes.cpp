// Application route exits: the per-program routes a Draxo start hands the tunnel core, from
// the user's saved presets or the presets a shared service brings, kept to exits that are
// still on the account and to program keys this platform names.

#include <set>

#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/split_tunnel/app_routes.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kPlatform = "windows";
constexpr const char* kLogTag = "APP ROUTES";
// The core's account of its routes is one short line; a longer answer is cut.
constexpr std::size_t kMaxCoreStatusBytes = 256;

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
    log::debug(kLogTag, "skipped " + std::to_string(dropped) + " program preset(s) of another platform (" +
                                 kPlatform + " here)");
  });
}

// What the tunnel core says of the routes it holds, once the start that handed them over is
// through: confirms on the device that the routes reached the core.
Task<void> traceCoreTask(std::size_t handed) {
  namespace channels = toolkit::channels;
  channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
  if (messenger == nullptr) co_return;
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *messenger);
  std::optional<channels::MethodOutcome> answer;
  try {
    const Future<channels::MethodOutcome> asked = channel.invokeMethod("appRoutesStatus");
    answer = co_await asked;
  } catch (...) {
  }
  const std::string* text = answer && answer->isSuccess() ? answer->value().getIf<std::string>() : nullptr;
  log::debug(kLogTag, "handed " + std::to_string(handed) + " route(s) to the tunnel core, which holds: " +
                          (text != nullptr ? std::string(text::utf8PrefixWithin(*text, kMaxCoreStatusBytes))
                                           : std::string("(no answer)")));
}

}  // namespace

Future<void> MyVPN::_traceCoreAppRoutes(std::size_t handed) { return traceCoreTask(handed).future(); }

Future<std::map<std::string, std::string>> MyVPN::_appRouteExitsFor(ActiveServicePtr service) {
  return exitsTask(std::move(service)).future();
}

Future<std::map<std::string, std::string>> MyVPN::appRouteExitsFor(ActiveServicePtr service) {
  return platformExitsTask(std::move(service)).future();
}

}  // namespace korvel::app
