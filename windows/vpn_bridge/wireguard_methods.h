#pragma once

// The bodies of the five WireGuard methods of "com.korvelvpn.vpn", each run on a bridge
// worker and holding `engineLock` from its start until it answered (wireguard/ has the
// tunnel itself):
//
//   "wireguardConnect" {config}        true | KORVEL_ACTIVE, MISSING_BINARY, CONFIG_WRITE_FAILED,
//                                      CONNECT_FAILED
//   "wireguardDisconnect"              true | KORVEL_ACTIVE
//   "wireguardStatus"                  "connected", "connecting", "disconnecting", "disconnected"
//   "wireguardSetupRoutes" {config}    true | KORVEL_ACTIVE, CONNECT_FAILED (another engine runs)
//   "wireguardCleanupRoutes"           true

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"
#include "windows/vpn_bridge/wireguard/wireguard_tunnel.h"

namespace korvel::runner {

// The WireGuard tunnel's view of the bridge; used under `engineLock`.
wireguard::WireGuardContext WireGuardContextOf(VpnBridge& bridge);

void WireGuardConnect(VpnBridge& bridge, BridgeResult result, const std::string& config);
void WireGuardDisconnect(VpnBridge& bridge, BridgeResult result);
void WireGuardGetStatus(VpnBridge& bridge, BridgeResult result);
void WireGuardSetupRoutes(VpnBridge& bridge, BridgeResult result, const std::string& config);
void WireGuardCleanupRoutes(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
