#pragma once

// The bodies of the OpenVPN methods of "com.korvelvpn.vpn", each run on a bridge worker and
// holding `engineLock` from its start until it answered (openvpn/ has the tunnel):
//
//   "openvpnConnect" {config}   true | KORVEL_ACTIVE, MISSING_BINARY, CONFIG_WRITE_FAILED,
//                               LAUNCH_FAILED, CONNECT_FAILED
//   "openvpnDisconnect"         true | KORVEL_ACTIVE
//
// The tunnel's status and the general disconnect come through the channel's "status" and
// "disconnect", which hand an OpenVPN tunnel to OpenVpnStatus and OpenVPNDisconnect.

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/openvpn/openvpn_tunnel.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

// The OpenVPN tunnel's view of the bridge; used under `engineLock`.
openvpn::OpenVpnContext OpenVpnContextOf(VpnBridge& bridge);

void OpenVPNConnect(VpnBridge& bridge, BridgeResult result, const std::string& config);
void OpenVPNDisconnect(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
