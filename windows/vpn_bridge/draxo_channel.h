#pragma once

// HandleDraxoMethodCall: the handler of "app.korvelvpn/draxo", on the UI thread. The queries
// never load the tunnel core (the first Draxo connect does, draxo/core_binding.h); while it
// is not loaded, failed to load, or lacks the export a query uses, they answer their fixed
// defaults:
//   capabilities     {"wire_major": 1, "packet_adapter": true, "owned_operations": 1}
//                    (always; never asks the core)
//   status           "disconnected"
//   routeCheck       {"known": false, "captured": false, "tunnel_if": 0, "best_if": 0}
//   adapterState     {"known": false, "ipv4": false, "dns": false}
//   diagnostics      []            qualityMetrics  null
//   blockedEvents    "[]"          appRoutesStatus "off"
//   clearDiagnostics, clearBlockedEvents   true
// With the core loaded: status from its connect state ("connected" 2, "connecting" 1,
// else "disconnected"), or without that export from whether a tunnel runs; diagnostics the
// journal's non-empty lines; qualityMetrics its text (null when empty); blockedEvents and
// appRoutesStatus its texts as they are; the two clears clear in the core. Every text the
// core returns is released once.
// Names match exactly; every other method (connect, disconnect, renew, blockNotice among
// them, until the owned operations are hosted) answers not implemented.

#include <string>

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

inline constexpr const char* kDraxoChannelName = "app.korvelvpn/draxo";

// Loads the bridge's tunnel core from its vpn folder on first use (see LoadDraxoCore of
// draxo/core_binding.h).
bool LoadDraxoCore(VpnBridge& bridge, std::string& error);

void HandleDraxoMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                           toolkit::channels::MethodResult result);

}  // namespace korvel::runner
