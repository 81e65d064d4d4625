#pragma once

// The bodies of the three obfuscated WireGuard methods of "com.korvelvpn.vpn", each run on
// a bridge worker and holding `engineLock` from its start until it answered (korvel_awg/
// has the tunnel itself):
//
//   "korvelConnect" {config}   true | INVALID_CONFIG, VPN_ACTIVE, MISSING_BINARY, STALE_SERVICE,
//                              CONFIG_CLEANUP_FAILED, CONFIG_WRITE_FAILED, CONNECT_FAILED
//   "korvelDisconnect"         true | CONFIG_CLEANUP_FAILED, DISCONNECT_FAILED
//   "korvelStatus"             "connected", "connecting", "disconnecting", "disconnected"
//                              | SERVICE_QUERY_FAILED

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/korvel_awg/korvel_awg_tunnel.h"
#include "windows/vpn_bridge/tunnel_services/awg_service.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

// The obfuscated variant's service control over the bridge's ports: its own tunnel, the
// other engines' idle guard and the start-up and shutdown clean-up use it.
AwgServicePorts AwgServicePortsOf(VpnBridge& bridge);

// The obfuscated tunnel's view of the bridge; used under `engineLock`.
korvel_awg::KorvelAwgContext KorvelAwgContextOf(VpnBridge& bridge);

void KorvelConnect(VpnBridge& bridge, BridgeResult result, const std::string& config);
void KorvelDisconnect(VpnBridge& bridge, BridgeResult result);
void KorvelGetStatus(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
