#pragma once

// StopDraxo: undoes the machine side of a Draxo tunnel, everything the connect recorded
// (draxo/connect/draxo_connect.h): the DNS filter session, the adapter's routes, name
// servers and DNS suffixes, the carrier routes, the other VPNs' private-range routes, the
// IPv6 blackhole; the physical default route is put back when it went missing. It does not
// stop the core: the callers release the core's owned start first.
//
// Best effort: every step runs whatever the earlier ones gave. True only when every step
// that counts succeeded, and only then is the record forgotten; removing what is gone
// counts as done, so a later pass over the same record is harmless. Runs under
// `engineLock` (or in the shutdown after the workers ended).
//
// Log line: "WARNING: could not clear the adapter's DNS suffixes (<code>)".
//
// A stop of a tunnel that moves (a start of the same adapter follows) keeps the tunnel's
// place: the core left the adapter open (DraxoStopOwnedForMove), so its capture routes,
// name servers and the IPv6 blackhole stay and the physical default route is not touched;
// the adapter is recorded as held, for the next start to take over, and whatever the
// system sends in between waits in the adapter, but for the program's own requests, which
// leave by the physical route (program_lane.h). A full stop also removes a place that an
// earlier move left and no start took (the core closes that adapter first).

#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner {

class VpnBridge;

enum class DraxoStopScope {
  everything,  // a disconnect, a failed start, the shutdown
  keepPlace,   // a move: the adapter, its routes and the blackhole stay for the next start
};

// `operation` receives a child process a step may hand back; may be null.
bool StopDraxo(VpnBridge& bridge, owned_draxo::Operation* operation,
               DraxoStopScope scope = DraxoStopScope::everything);

// A place a move left with no tunnel after it (a disconnect instead of the start, the
// shutdown): StopDraxo of everything. Nothing while a tunnel is recorded (its own stop
// takes the place with it) or when no place is held. Under `engineLock`.
bool GiveUpHeldDraxoPlace(VpnBridge& bridge);

}  // namespace korvel::runner
