#pragma once

// HandleVpnMethodCall: the handler of "com.korvelvpn.vpn", on the UI thread. Names match
// exactly and case-sensitively. The general "disconnect" and "status" run on a bridge worker
// and answer when done ("SHUTTING_DOWN" once the shutdown began): disconnect true, status
// the tunnel's state as text; every other method answers not implemented until its tunnel
// is built.

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

inline constexpr const char* kVpnChannelName = "com.korvelvpn.vpn";

void HandleVpnMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                         toolkit::channels::MethodResult result);

// The general disconnect, on a worker: takes whatever tunnel runs down (through the
// disconnecting state) and answers true; with nothing running it still answers true.
void Disconnect(VpnBridge& bridge, toolkit::channels::MethodResult result);

// The tunnel's state: "connecting", "connected", "disconnecting" or "disconnected".
void GetStatus(VpnBridge& bridge, toolkit::channels::MethodResult result);

}  // namespace korvel::runner
