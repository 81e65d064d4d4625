#pragma once

// MyVPN: the one controller of the tunnel. Static members only; its state lives for the
// process and is shared by every screen and service that connects, stops or reports on the
// tunnel.
//
//   ConnectionStatus s = co_await MyVPN::status({.isCurrent = scope.checker()});
//   bool up = co_await MyVPN::connectService(*service, std::nullopt, std::nullopt, true);
//   bool down = co_await MyVPN::disconnect({.source = DisconnectSource::cli});
//   MyVPN::connectionRevision().addListener([] { reread(); });
//
// The tunnel itself is the driver's (VpnTunnelDriver); the controller records the results,
// the active service and the revisions.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/protocols/connect_result.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/connection/disconnect_source.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/services/connection/vpn_tunnel_driver.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct VpnStatusOptions {
  // The caller is still current; checked after the driver answered.
  std::function<bool()> isCurrent;
  // An unknown answer stays unknown instead of counting as disconnected.
  bool preserveUnknown = false;
};

struct DisconnectOptions {
  DisconnectSource source = DisconnectSource::app;
  // Run first; false cancels the stop (the result is then false).
  std::function<bool()> beforeNativeStop;
  bool keepReconnectHold = false;
};

class MyVPN {
 public:
  static constexpr time::Duration kStatusBound = std::chrono::seconds(6);
  static constexpr const char* kPreferredProtocolKey = "vpn.preferred_protocol";

  // Reads "vpn.preferred_protocol"; a stored kind becomes the preferred one and, while no
  // protocol was chosen in this run, the selected one. A failed read changes nothing.
  static toolkit::async::Future<void> loadPreferredProtocol();

  // The tunnel's state, each answer bounded by six seconds (then unknown). Unknown also when
  // the signed-in account changed while asking or the caller stopped being current; with
  // preserveUnknown an unknown answer is kept, otherwise it reads as disconnected.
  static toolkit::async::Future<ConnectionStatus> status(VpnStatusOptions options = {});

  // Stops the tunnel; true when it came down.
  static toolkit::async::Future<bool> disconnect(DisconnectOptions options = {});

  // Connects the service with `protocol` (none: the selected protocol); true when the tunnel
  // came up. Records the result; on success the service becomes the active one.
  static toolkit::async::Future<bool> connectService(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                                                     std::optional<std::string> draxoMode = std::nullopt,
                                                     bool userInitiated = false);

  // Raises a base64 WireGuard profile without a service; false when the text is not a valid
  // profile, the start fails or the signed-in account changed meanwhile.
  static toolkit::async::Future<bool> connect(std::string base64Profile);

  static RevisionCounter& connectionRevision();

  static toolkit::async::Future<bool> isKillSwitchBlocked() { return toolkit::async::makeReadyFuture(false); }
  static toolkit::async::Future<bool> reconcileAutoRestoreOnLaunch() { return toolkit::async::makeReadyFuture(false); }

  // The driver of every tunnel; null puts back the no-engine driver.
  static void setDriver(std::shared_ptr<VpnTunnelDriver> driver);
  static VpnTunnelDriver& driver();
  // Back to the state of a fresh process (tests).
  static void reset();

  static VPNProtocolType _selectedProtocol;
  static std::optional<VPNProtocolType> preferredProtocol;
  static bool protocolChosenByUser;
  static std::optional<std::string> activeServiceId;
  static std::optional<ConnectResult> lastConnectResult;
  static int intentRevision;
};

}  // namespace korvel::app
