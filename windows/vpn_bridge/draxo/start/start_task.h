#pragma once

// The worker tasks that own a Draxo start's life:
//   RunDraxoStartTask    the "connect" call: refuses while another protocol holds the
//                        adapter (the operation then goes without counting as drained: a
//                        stop naming it answers OPERATION_UNKNOWN), runs DraxoConnect,
//                        publishes a start that came up and cleans up one that did not;
//                        answers the call.
//   DrainDraxoOperation  a "disconnect" naming the current operation (cancelled already):
//                        stops it in the core so a blocked start returns, waits for the
//                        start task, cleans up and retires it.
//   AbandonDraxoStart    instead of the start task when no worker may start (shutdown).
//
// The clean-up gives the core's reservation back (twice at most), ends the operation's
// child processes and, when the start touched the machine, runs StopDraxo; the operation
// counts as drained only when all of that is confirmed. One that is not stays current, so
// that a later disconnect with its id tries again.
//
// Every task holds `engineLock` while it touches the tunnel; the drain waits for the start
// task's end before it takes the lock, so a start blocked in the core can finish. The drain
// runs in the workers' stop lane (bridge_worker.h): the core's stop it sends first is what
// lets a start blocked in the core return, so it never waits behind tasks that wait for
// `engineLock`.

#include "windows/vpn_bridge/draxo/connect/draxo_connect.h"
#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/draxo/state/owned_operation.h"

namespace korvel::runner {

class VpnBridge;

void RunDraxoStartTask(VpnBridge& bridge, DraxoStartRequest& request, const owned_draxo::OperationPtr& operation,
                       const BridgeResult& reply);
void DrainDraxoOperation(VpnBridge& bridge, const owned_draxo::OperationPtr& operation, const BridgeResult& reply);
void AbandonDraxoStart(VpnBridge& bridge, const owned_draxo::OperationPtr& operation);

// The clean-up described above; true when drained (also stored in `drainedClean`).
bool CleanUpOwnedOperation(VpnBridge& bridge, owned_draxo::Operation& operation);

}  // namespace korvel::runner
