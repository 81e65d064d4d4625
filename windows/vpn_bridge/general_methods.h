#pragma once

// The general methods of "com.korvelvpn.vpn": "connect" is the Xray family's
// (proxy_engine_methods.h); "status" and "disconnect" hand an OpenVPN tunnel to its own engine
// (openvpn_methods.h) and answer for the Xray family otherwise. Each runs on a bridge worker
// under `engineLock`, so it is ordered with every other tunnel operation: a status waits for a
// connect in flight. A tunnel of another engine recorded in the bridge is neither reported nor
// reset by them.

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

// The general connect: the Xray family's.
void Connect(VpnBridge& bridge, BridgeResult result, const std::string& config, const std::string& protocol);
// The general disconnect: an OpenVPN tunnel goes down as "openvpnDisconnect" takes it
// down, one of the Xray family as "disconnect" of Xray does; true, and with none recorded
// nothing changes.
void Disconnect(VpnBridge& bridge, BridgeResult result);
// "connecting", "connected", "disconnecting" or "disconnected" of a tunnel of the Xray
// family or OpenVPN (whose program must still run to read "connected"); "disconnected"
// while none of theirs is recorded.
void GetStatus(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
