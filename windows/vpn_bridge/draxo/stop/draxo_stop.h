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

#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner {

class VpnBridge;

// `operation` receives a child process a step may hand back; may be null.
bool StopDraxo(VpnBridge& bridge, owned_draxo::Operation* operation);

}  // namespace korvel::runner
