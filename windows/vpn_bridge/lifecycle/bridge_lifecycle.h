#pragma once

// The bridge's life: built with the main window (undoing first what an earlier run of the
// runner left on the machine), shut down when the window is destroyed (no tunnel outlives
// the runner), destroyed with the window.
//
//   auto bridge = InitVpnBridge(context);   // the window's constructor, before the engine
//   ShutdownVpnBridge(*bridge);             // the window's destruction
//   DestroyVpnBridge(bridge);               // the window's destructor
//
// The start-up clean-up, in order: the packet adapter's "0.0.0.0/0" and the loopback's
// "::/0" (an earlier IPv6 blackhole), a lost default gateway route, a DNS override left
// recorded, a leftover WireGuard tunnel service (uninstalled with the vpn folder's tool
// only), the WireGuard configuration file, the file of earlier versions in "C:\Temp", and
// a leftover obfuscated WireGuard service with its configuration. The bridge log is still
// closed then, so the clean-up's lines are not kept.
//
// Both run on the UI thread and block it for the tool runs they make.

#include <memory>

#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

std::unique_ptr<VpnBridge> InitVpnBridge(const BridgeContext& context);

// Synchronous: refuses new worker calls with "SHUTTING_DOWN", waits for every worker task
// queued or running (no time-out: each counts itself out only after its call was
// answered), then, under `engineLock`, takes down a tunnel that is up or going up (its
// server route, IPv6 blackhole, DNS override and DNS filters, a WireGuard service it
// installed), a leftover WireGuard service and configuration, and a leftover obfuscated
// WireGuard service. Safe to call again: the second run finds nothing to do.
void ShutdownVpnBridge(VpnBridge& bridge);

// Shuts down once more, then releases the channels and the rest.
void DestroyVpnBridge(std::unique_ptr<VpnBridge>& bridge);

}  // namespace korvel::runner
