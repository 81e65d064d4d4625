// How a flow leaves: the local network router, the application routes, the tunnel's
// dialer; the egress reports of the flows.
#include "native/draxo/tunnel/tunnel.h"

namespace korvel::core::tunnel {

namespace {

constexpr std::string_view kDirectRoute = "direct";

}  // namespace

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> Tunnel::dialFlow(runtime::CancelToken token,
                                                                                   bool udp, std::string network,
                                                                                   std::string destination,
                                                                                   netstack::TransportEndpointId id) {
  if (std::shared_ptr<localnet::localNetRouter> router = localNet()) {
    // The router gets the first chance; what it hands back goes on the tunnel's own way.
    localnet::TunnelDialFunc onward = [self = shared_from_this(), udp, network, destination,
                                       id](runtime::CancelToken t) {
      return dialTunnelFlowOf(self, std::move(t), udp, network, destination, id);
    };
    auto offering = router->dial(token, network, destination, std::move(onward));
    localnet::LocalDial offered = co_await std::move(offering);
    if (offered.handled) co_return std::move(offered.conn);
  }
  auto dialing = dialTunnelFlow(std::move(token), udp, std::move(network), std::move(destination), id);
  co_return co_await std::move(dialing);
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> Tunnel::dialTunnelFlowOf(
    std::shared_ptr<Tunnel> self, runtime::CancelToken token, bool udp, std::string network, std::string destination,
    netstack::TransportEndpointId id) {
  auto dialing = self->dialTunnelFlow(std::move(token), udp, std::move(network), std::move(destination), id);
  co_return co_await std::move(dialing);
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> Tunnel::dialTunnelFlow(
    runtime::CancelToken token, bool udp, std::string network, std::string destination,
    netstack::TransportEndpointId id) {
  // One route set for the whole dial, whatever replaces it meanwhile.
  std::shared_ptr<AppRoutes> apps = appRoutes();
  std::string hint;
  if (apps) {
    if (std::optional<FlowSource> source = flowSourceOf(id, udp)) hint = apps->hintFor(*source);
  }
  std::shared_ptr<runtime::Dialer> dialer = _dialer;
  if (hint.empty()) {
    auto dialing = dialer->dial(std::move(token), std::move(network), std::move(destination));
    co_return co_await std::move(dialing);
  }
  if (_routeDialer) {
    std::shared_ptr<AppRouteDialer> routed = _routeDialer;
    AppDestination route{std::move(hint), apps->counters()};
    auto dialing = routed->dialAppRoute(std::move(token), std::move(network), std::move(destination), std::move(route));
    co_return co_await std::move(dialing);
  }
  std::shared_ptr<runtime::Dialer> physical;
  {
    std::lock_guard lock(_routesMutex);
    physical = _physical;
  }
  if (hint == kDirectRoute && physical) {
    // A direct route never falls back to the tunnel: its failure is the flow's.
    auto dialing = physical->dial(std::move(token), std::move(network), std::move(destination));
    auto dialed = co_await std::move(dialing);
    if (dialed) apps->counters()->direct.fetch_add(1, std::memory_order_relaxed);
    co_return dialed;
  }
  apps->counters()->fallback.fetch_add(1, std::memory_order_relaxed);
  auto dialing = dialer->dial(std::move(token), std::move(network), std::move(destination));
  co_return co_await std::move(dialing);
}

void Tunnel::flowEnded(bool udp, const netstack::TransportEndpointId& id) {
  std::shared_ptr<AppRoutes> apps = appRoutes();
  if (!apps) return;
  if (std::optional<FlowSource> source = flowSourceOf(id, udp)) apps->forget(*source);
}

bool Tunnel::localFlow(const netstack::TransportEndpointId& id) const {
  std::shared_ptr<localnet::localNetRouter> router = localNet();
  return router && router->covers(id.destination());
}

void Tunnel::observeFlowEgress(bool v6, bool ok, const netstack::TransportEndpointId& id) {
  if (localFlow(id)) return;
  if (ok) {
    _egress->reportSuccess(v6);
  } else {
    _egress->reportFailure(v6);
  }
}

void Tunnel::setPhysical(std::shared_ptr<runtime::Dialer> physical) {
  std::lock_guard lock(_routesMutex);
  _physical = std::move(physical);
}

void Tunnel::setLocalNet(std::shared_ptr<localnet::localNetRouter> router) {
  std::lock_guard lock(_routesMutex);
  _localNet = std::move(router);
}

std::shared_ptr<localnet::localNetRouter> Tunnel::localNet() const {
  std::lock_guard lock(_routesMutex);
  return _localNet;
}

std::shared_ptr<AppRoutes> Tunnel::appRoutes() const {
  std::lock_guard lock(_routesMutex);
  return _apps;
}

runtime::Result<std::string> Tunnel::SetAppRoutes(std::string_view routes, OwnerResolver owners) {
  auto parsed = parseAppRoutes(routes, std::move(owners), _rt.clock());
  if (!parsed) return parsed.error();
  {
    std::lock_guard lock(_routesMutex);
    _apps = *parsed;
  }
  if (!*parsed) return std::string("cleared");
  if (_routeDialer) return std::string("installed");
  return std::string("installed (no routing entry: other VPNs follow the tunnel)");
}

std::string Tunnel::AppRoutesStatus() const {
  std::shared_ptr<AppRoutes> apps = appRoutes();
  return apps ? apps->status() : std::string("off");
}

}  // namespace korvel::core::tunnel
