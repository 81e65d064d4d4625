#pragma once

// SimWireguardTunnel: a tunnel that only keeps state: start goes through connecting to
// connected, stop through disconnecting to disconnected, each change reported. An empty
// configuration or a start while running fails with WireguardException. A test can make
// every start fail (refuseStarts).

#include <vector>

#include "platform/plugins/common/event_listener.h"
#include "platform/plugins/wireguard/wireguard_tunnel.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class SimWireguardTunnel final : public WireguardTunnel {
 public:
  explicit SimWireguardTunnel(toolkit::async::Executor& executor) : _executor(executor), _events(executor) {}

  toolkit::async::Future<void> start(WireguardConfig config) override;
  toolkit::async::Future<void> stop() override;
  toolkit::async::Future<WireguardState> state() override;
  void setListener(Listener listener) override { _events.set(std::move(listener)); }

  void setRefuseStarts(bool refuse) { _refuseStarts = refuse; }
  WireguardState currentState() const { return _state; }
  // Names of the tunnels started, in order.
  const std::vector<std::string>& started() const { return _started; }

 private:
  void moveTo(WireguardState state);

  toolkit::async::Executor& _executor;
  EventListener<WireguardState> _events;
  WireguardState _state = WireguardState::disconnected;
  bool _refuseStarts = false;
  std::vector<std::string> _started;
};

}  // namespace korvel::plugins
