#pragma once

// HandleDraxoMethodCall: the handler of "app.korvelvpn/draxo", on the UI thread. While no
// tunnel core is loaded (it loads at the first Draxo connect), the status and capability
// methods answer their fixed defaults:
//   capabilities     {"wire_major": 1, "packet_adapter": true, "owned_operations": 1}
//   status           "disconnected"
//   routeCheck       {"known": false, "captured": false, "tunnel_if": 0, "best_if": 0}
//   adapterState     {"known": false, "ipv4": false, "dns": false}
//   diagnostics      []            qualityMetrics  null
//   blockedEvents    "[]"          appRoutesStatus "off"
//   clearDiagnostics, clearBlockedEvents   true
// Names match exactly; every other method (connect, disconnect, renew, blockNotice among
// them, until the tunnel core is hosted) answers not implemented.

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

inline constexpr const char* kDraxoChannelName = "app.korvelvpn/draxo";

void HandleDraxoMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                           toolkit::channels::MethodResult result);

}  // namespace korvel::runner
