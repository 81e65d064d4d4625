#include "platform/plugins/wireguard/sim_wireguard_tunnel.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

void SimWireguardTunnel::moveTo(WireguardState state) {
  _state = state;
  _events.publish(state);
}

toolkit::async::Future<void> SimWireguardTunnel::start(WireguardConfig config) {
  if (_refuseStarts) return answerWithError<void>(_executor, WireguardException("the tunnel could not be started"));
  if (config.config.empty()) return answerWithError<void>(_executor, WireguardException("empty configuration"));
  if (_state != WireguardState::disconnected) {
    return answerWithError<void>(_executor, WireguardException("a tunnel is already running"));
  }
  _started.push_back(config.name);
  moveTo(WireguardState::connecting);
  moveTo(WireguardState::connected);
  return answerWith(_executor);
}

toolkit::async::Future<void> SimWireguardTunnel::stop() {
  if (_state != WireguardState::disconnected) {
    moveTo(WireguardState::disconnecting);
    moveTo(WireguardState::disconnected);
  }
  return answerWith(_executor);
}

toolkit::async::Future<WireguardState> SimWireguardTunnel::state() { return answerWith(_executor, _state); }

}  // namespace korvel::plugins
