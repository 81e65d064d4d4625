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
// "::/0" (an earlier IPv6 blackhole), the carrier host routes an earlier Draxo tunnel
// journalled and never deleted, a lost default gateway route, a DNS override left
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

// Synchronous. First cancels the current owned Draxo operation and has the core stop it, so
// that a start blocked in the core returns; then refuses new worker calls with
// "SHUTTING_DOWN" and waits for every worker task queued or running (each counts itself out
// only after its call was answered). Then, under `engineLock`, it cleans up the Draxo
// operation (confirmed, or left current with a warning line), takes down an outside tool's
// tunnel that is up or going up (its server route, IPv6 blackhole, DNS override and DNS
// filters, a WireGuard service it installed), a leftover WireGuard service and
// configuration, and a leftover obfuscated WireGuard service.
//
// The window never hangs on it: the wait for the workers ends after 10 s on the bridge's
// clock; then the core's owned stop is sent once more and `engineLock` is waited for 2 s
// longer. When a worker that did not end still holds it, the clean-up is left undone (a
// warning line says so) rather than run beside that worker. Safe to call again: a second
// run waits for nothing and finds nothing left to do.
void ShutdownVpnBridge(VpnBridge& bridge);

// Shuts down once more, then releases the channels and the rest. A bridge whose worker never
// ended is not destroyed (that would wait for the worker or free what it uses): it stays
// allocated until the process ends, and `bridge` is left empty either way.
void DestroyVpnBridge(std::unique_ptr<VpnBridge>& bridge);

}  // namespace korvel::runner
