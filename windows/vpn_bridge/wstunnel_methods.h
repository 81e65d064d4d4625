#pragma once

// The bodies of the wstunnel methods of "com.korvelvpn.vpn", each run on a bridge worker
// and holding `engineLock` until it answered (wstunnel/ has the path itself):
//
//   "wstunnelConnect" {config}   true | MISSING_BINARY, INVALID_CONFIG, LAUNCH_FAILED, CONNECT_FAILED
//   "wstunnelDisconnect"         true

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"
#include "windows/vpn_bridge/wstunnel/wstunnel_client.h"

namespace korvel::runner {

wstunnel::WstunnelContext WstunnelContextOf(VpnBridge& bridge);

void WstunnelConnect(VpnBridge& bridge, BridgeResult result, const std::string& config);
void WstunnelDisconnect(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
