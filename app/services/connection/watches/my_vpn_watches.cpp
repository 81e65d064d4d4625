// The watches of the running service's server: their installation at start-up, the hook that
// feeds them every services list, the note of a successful connect, and what the controller
// does when the node watch finds the service on another node.

#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/watches/server_watches.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/server_family/server_family_watch.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using namespace my_vpn;

namespace {

Task<std::optional<std::string>> cachedProfileHostTask(std::string serviceId) {
  const Future<std::optional<DraxoCachedProfile>> loading = DraxoProfileCache::load(serviceId);
  const std::optional<DraxoCachedProfile> profile = co_await loading;
  if (!profile || profile->owner != tokenOwnerNow() || profile->host.empty()) co_return std::nullopt;
  co_return profile->host;
}

Task<bool> reconnectAfterServerChangeTask(std::string serviceId) {
  MyVPN::trace("server family change on " + serviceId + ": reconnecting");
  const Future<bool> reconnecting = MyVPN::reconnectIfActive(serviceId, {.preserveLiveDraxo = true});
  co_return co_await reconnecting;
}

Task<bool> followNodeChangeTask(std::string serviceId, std::optional<bool> draxoActive) {
  const bool draxo = draxoActive ? *draxoActive : isDraxo(MyVPN::state().activeProtocol);
  if (draxo && MyVPN::state().activeServiceId == serviceId) {
    MyVPN::trace("server node change on " + serviceId + ": switching in place");
    const Future<bool> switching = DraxoVPNProtocol::switchNodeInPlace(serviceId);
    if (co_await switching) {
      MyVPN::connectionRevision().raise();
      co_return true;
    }
  }
  MyVPN::trace("server node change on " + serviceId + ": reconnecting");
  const Future<bool> reconnecting = MyVPN::reconnectIfActive(serviceId);
  co_return co_await reconnecting;
}

Task<bool> nodeWatchLiveTask(std::string serviceId) {
  if (MyVPN::state().splitTunnelActive || MyVPN::state().activeServiceId != serviceId) co_return false;
  const Future<ConnectionStatus> probing = MyVPN::status({.preserveUnknown = true});
  const ConnectionStatus status = co_await probing;
  co_return MyVPN::state().activeServiceId == serviceId &&
      (status == ConnectionStatus::connected || status == ConnectionStatus::connecting);
}

}  // namespace

void noteServerWatchesConnected(const ActiveService& service) {
  ConnectionState::Watches& watches = MyVPN::state().watches;
  if (watches.serverFamilyWatch) watches.serverFamilyWatch->noteConnected(service);
  if (watches.serverNodeWatch && !MyVPN::state().splitTunnelActive) watches.serverNodeWatch->noteConnected(service.id());
}

std::shared_ptr<ServerNodeWatch> makeServerNodeWatch() {
  return std::make_shared<ServerNodeWatch>(ServerNodeWatch::Functions{
      .invalidateProfile = [](std::string serviceId) { return DraxoProfileCache::invalidate(serviceId); },
      .tokenOwner = [] { return tokenOwnerNow(); },
      .cachedProfileHost = [](std::string serviceId) { return cachedProfileHostTask(std::move(serviceId)).future(); },
  });
}

Future<bool> reconnectAfterServerChange(std::string serviceId) {
  return reconnectAfterServerChangeTask(std::move(serviceId)).future();
}

void activeServicesObserver(const ActiveServiceList& services) {
  // The hook is process-wide; without a controller there is nothing to feed.
  ConnectionState* installed = installedConnectionStateOrNull();
  if (installed == nullptr) return;
  ConnectionState& state = *installed;
  if (state.splitTunnelActive) return;
  if (state.watches.serverFamilyWatch) state.watches.serverFamilyWatch->observe(state.activeServiceId, services).ignore();
  if (state.watches.serverNodeWatch) state.watches.serverNodeWatch->observe(state.activeServiceId);
}

void MyVPN::installServerFamilyWatch() {
  ConnectionState::Watches& watches = state().watches;
  if (watches.serverFamilyWatch) return;
  watches.serverFamilyWatch = std::make_shared<ServerFamilyWatch>(&reconnectAfterServerChange);
  if (!watches.serverNodeWatch) watches.serverNodeWatch = makeServerNodeWatch();
  setActiveServicesHook(&activeServicesObserver);
  // A changed Draxo profile the driver cannot renew in place is reconnected the same way.
  DraxoVPNProtocol::serverFamilyWatch() = [](const std::string& serviceId) {
    if (installedConnectionStateOrNull() != nullptr) reconnectAfterServerChange(serviceId).ignore();
  };
}

Future<bool> MyVPN::followNodeChange(std::string serviceId, std::optional<bool> draxoActive) {
  return followNodeChangeTask(std::move(serviceId), draxoActive).future();
}

Future<bool> MyVPN::_nodeWatchLive(std::string serviceId) { return nodeWatchLiveTask(std::move(serviceId)).future(); }

}  // namespace korvel::app
