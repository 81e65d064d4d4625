#pragma once

// ScriptedVpnDriver: a tunnel driver for tests. It answers what the test set, records what
// it was asked, and can hold answers back until the test releases them.
//
//   auto driver = std::make_shared<ScriptedVpnDriver>();
//   MyVPN::setDriver(driver);
//   driver->statusAnswer = ConnectionStatus::connected;
//   driver->connectAnswer = ConnectResult{ConnectResultReason::timeout, "no port candidate"};

#include <optional>
#include <string>
#include <vector>

#include "app/services/connection/vpn_tunnel_driver.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::testing {

class ScriptedVpnDriver final : public VpnTunnelDriver {
 public:
  struct ConnectCall {
    std::string serviceId;  // empty for a profile
    VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
    std::optional<std::string> draxoMode;
    bool userInitiated = false;
    std::string profile;
  };

  ConnectionStatus statusAnswer = ConnectionStatus::disconnected;
  ConnectResult connectAnswer{ConnectResultReason::success, std::nullopt};
  bool disconnectAnswer = true;
  // A status, connect or disconnect that never answers (for bounds and time-outs).
  bool holdStatus = false;
  bool holdConnect = false;
  bool holdDisconnect = false;
  // A connect that succeeds makes the status connected; a stop makes it disconnected.
  bool followConnections = true;

  // The answers held back, for the test to complete.
  std::vector<toolkit::async::Completer<ConnectionStatus>> heldStatuses;
  std::vector<toolkit::async::Completer<ConnectResult>> heldConnects;
  std::vector<toolkit::async::Completer<bool>> heldDisconnects;

  std::vector<ConnectCall> connects;
  std::vector<DisconnectSource> disconnects;
  int statusCalls = 0;

  toolkit::async::Future<ConnectionStatus> status() override {
    ++statusCalls;
    if (holdStatus) return heldStatuses.emplace_back().future();
    return toolkit::async::makeReadyFuture(statusAnswer);
  }

  toolkit::async::Future<ConnectResult> connectService(const ActiveService& service, VPNProtocolType protocol,
                                                       std::optional<std::string> draxoMode,
                                                       bool userInitiated) override {
    connects.push_back({service.id(), protocol, std::move(draxoMode), userInitiated, {}});
    return answerConnect();
  }

  toolkit::async::Future<ConnectResult> connectProfile(std::string profile) override {
    connects.push_back({{}, VPNProtocolType::wireguard, std::nullopt, false, std::move(profile)});
    return answerConnect();
  }

  toolkit::async::Future<bool> disconnect(DisconnectSource source) override {
    disconnects.push_back(source);
    if (holdDisconnect) return heldDisconnects.emplace_back().future();
    if (disconnectAnswer && followConnections) statusAnswer = ConnectionStatus::disconnected;
    return toolkit::async::makeReadyFuture(disconnectAnswer);
  }

 private:
  toolkit::async::Future<ConnectResult> answerConnect() {
    if (holdConnect) return heldConnects.emplace_back().future();
    if (connectAnswer.succeeded() && followConnections) statusAnswer = ConnectionStatus::connected;
    return toolkit::async::makeReadyFuture(connectAnswer);
  }
};

}  // namespace korvel::app::testing
