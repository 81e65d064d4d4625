#pragma once

// VpnTunnelDriver: what the connection controller asks of the tunnel engines. Until the
// protocol drivers exist the controller holds `NoTunnelDriver`: no tunnel is ever up, starts
// are refused by the platform and a stop finds nothing to stop. Tests hand the controller a
// scripted driver (app/utils/testing/scripted_vpn_driver.h).

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/protocols/connect_result.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/connection/disconnect_source.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VpnTunnelDriver {
 public:
  virtual ~VpnTunnelDriver() = default;

  virtual toolkit::async::Future<ConnectionStatus> status() = 0;
  virtual toolkit::async::Future<ConnectResult> connectService(const ActiveService& service, VPNProtocolType protocol,
                                                               std::optional<std::string> draxoMode,
                                                               bool userInitiated) = 0;
  // Raises a WireGuard profile text (already decoded and checked) without a service.
  virtual toolkit::async::Future<ConnectResult> connectProfile(std::string profile) = 0;
  // True when the tunnel came down (or none was up).
  virtual toolkit::async::Future<bool> disconnect(DisconnectSource source) = 0;
};

class NoTunnelDriver final : public VpnTunnelDriver {
 public:
  static constexpr const char* kNoEngine = "no tunnel engine in this build";

  toolkit::async::Future<ConnectionStatus> status() override {
    return toolkit::async::makeReadyFuture(ConnectionStatus::disconnected);
  }
  toolkit::async::Future<ConnectResult> connectService(const ActiveService&, VPNProtocolType, std::optional<std::string>,
                                                       bool) override {
    return refused();
  }
  toolkit::async::Future<ConnectResult> connectProfile(std::string) override { return refused(); }
  toolkit::async::Future<bool> disconnect(DisconnectSource) override { return toolkit::async::makeReadyFuture(true); }

 private:
  static toolkit::async::Future<ConnectResult> refused() {
    return toolkit::async::makeReadyFuture(ConnectResult{ConnectResultReason::platformRejected, kNoEngine});
  }
};

}  // namespace korvel::app
