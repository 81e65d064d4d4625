#pragma once

// The bodies of "com.korvelvpn.vpn" for tunnels whose engines this build does not carry yet
// (Xray family, OpenVPN, the obfuscated WireGuard variant, Hysteria, wstunnel). Each runs
// on a bridge worker under `engineLock`, so it is ordered with every other tunnel
// operation: a status waits for a connect in flight, as the real engines' do.
//
//   connect of an absent engine -> ENGINE_UNAVAILABLE naming it, nothing changed
//   its disconnect              -> true, nothing changed
//   its status                  -> "disconnected"
//
// The general "connect" first judges its arguments as the Xray engine will
// (UNSUPPORTED_PROTOCOL, INVALID_CONFIG). The general "status" and "disconnect" answer for
// the Xray family and OpenVPN only: a tunnel of another engine recorded in the bridge is
// neither reported nor reset by them.

#include <string>

#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

// The general connect of the Xray family.
void Connect(VpnBridge& bridge, BridgeResult result, const std::string& config, const std::string& protocol);
// The general disconnect: takes a tunnel of the Xray family or OpenVPN down through the
// disconnecting state and answers true; with none recorded it answers true and changes
// nothing.
void Disconnect(VpnBridge& bridge, BridgeResult result);
// "connecting", "connected", "disconnecting" or "disconnected" of a tunnel of the Xray
// family or OpenVPN; "disconnected" while none of theirs is recorded.
void GetStatus(VpnBridge& bridge, BridgeResult result);

// The connect of an engine not carried yet: `unavailable` is its ENGINE_UNAVAILABLE entry.
void ConnectAbsentEngine(VpnBridge& bridge, BridgeResult result, const ChannelError& unavailable);
void DisconnectAbsentEngine(VpnBridge& bridge, BridgeResult result);
void StatusOfAbsentEngine(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
