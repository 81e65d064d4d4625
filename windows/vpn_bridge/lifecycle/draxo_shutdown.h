#pragma once

// The owned Draxo operation's share of the bridge's shutdown.
//
//   auto operation = CancelDraxoOperationForShutdown(bridge);  // before any worker is waited for
//   ...                                                        // the workers end (or time out)
//   FinishDraxoOperationAtShutdown(bridge, operation);         // under engineLock
//
// The cancellation and the core's owned stop come first, so that a start blocked in the core
// returns and its worker can end. Under `engineLock` the operation's clean-up then runs as a
// drain's does (the core's reservation, its child processes, the machine side through
// StopDraxo when the start touched it); a confirmed one retires the operation, an
// unconfirmed one leaves it current with the line
//   "WARNING: original DRAXO shutdown cleanup remains unconfirmed"

#include "windows/vpn_bridge/draxo/state/owned_operation.h"

namespace korvel::runner {

class VpnBridge;

// The current operation, if any, cancelled (its cancel event signalled) and its release
// action run: the core's owned stop of its id.
owned_draxo::OperationPtr CancelDraxoOperationForShutdown(VpnBridge& bridge);

// The core's owned stop once more, unless the release already counts as done: for a worker
// that has not ended within the shutdown's wait.
void EndDraxoOperationThroughCore(const owned_draxo::OperationPtr& operation);

// With `engineLock` held: the confirmed clean-up of `operation` when it is still current.
void FinishDraxoOperationAtShutdown(VpnBridge& bridge, const owned_draxo::OperationPtr& operation);

}  // namespace korvel::runner
