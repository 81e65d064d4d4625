#pragma once

// VPNProtocol: one protocol driver, bound for life to the kind it serves. The controller
// makes a new driver for every connect (VPNProtocolFactory::createByType): the Draxo driver
// for the Draxo kind, the Windows engine driver for every other kind that runs here. A
// driver turns a connect, a stop and a status question into the conversation its engine
// speaks over the runner's channels.
//
//   std::shared_ptr<VPNProtocol> driver = VPNProtocolFactory::createByType(kind);
//   ConnectResult r = co_await driver->connect(configText);
//   bool down = co_await driver->disconnect();
//   ConnectionStatus s = co_await driver->status();

#include <string>
#include <vector>

#include "app/services/call_results/connect_result.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VPNProtocol {
 public:
  virtual ~VPNProtocol() = default;

  // The kind this driver serves.
  virtual VPNProtocolType type() const = 0;
  // Raises the tunnel from the kind's configuration text. `blockedApps` lists application
  // identifiers kept out of the tunnel where the engine supports it.
  virtual toolkit::async::Future<ConnectResult> connect(std::string config, std::vector<std::string> blockedApps = {}) = 0;
  // True when the engine confirmed the tunnel is down.
  virtual toolkit::async::Future<bool> disconnect() = 0;
  virtual toolkit::async::Future<ConnectionStatus> status() = 0;
};

}  // namespace korvel::app
