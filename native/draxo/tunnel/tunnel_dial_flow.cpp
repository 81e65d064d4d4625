// How a flow leaves: the tunnel's flow dialer, and the egress reports of its flows.
#include "native/draxo/tunnel/tunnel.h"

namespace korvel::core::tunnel {

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> Tunnel::dialFlow(runtime::CancelToken token,
                                                                                   bool udp, std::string network,
                                                                                   std::string destination,
                                                                                   netstack::TransportEndpointId id) {
  (void)udp;
  (void)id;
  // No local network router and no route hints take part yet: the flow dialer decides.
  auto dialer = _dialer;
  auto dialing = dialer->dial(std::move(token), std::move(network), std::move(destination));
  co_return co_await std::move(dialing);
}

bool Tunnel::localFlow(const netstack::TransportEndpointId& id) const {
  (void)id;
  return false;
}

void Tunnel::observeFlowEgress(bool v6, bool ok, const netstack::TransportEndpointId& id) {
  if (localFlow(id)) return;
  if (ok) {
    _egress->reportSuccess(v6);
  } else {
    _egress->reportFailure(v6);
  }
}

}  // namespace korvel::core::tunnel
