#pragma once

// owned_draxo::Lifecycle: what the bridge does with one owned Draxo operation, its steps in
// the order they come. The channel's handler admits the operation on the UI thread
// (BeginOwnedOperation, operation_registry.h) and hands it to a worker with one of these:
//
//   start    the "connect" call. Refuses while another protocol holds the adapter (the
//            operation then goes without counting as drained: a stop naming it answers
//            OPERATION_UNKNOWN); opens the bridge log and loads the core; reserves the start
//            in the core under the operation's id; brings the tunnel up on the machine
//            (DraxoConnect, connect/draxo_connect.h); publishes a start that came up and
//            cleans up one that did not; answers the call.
//   abandon  instead of start when no worker may run it (shutdown).
//   renew    the "renew" call: a new signed profile and trust roots for the running start in
//            the core and, when the core renewed it, the renewal's features published.
//   drain    a "disconnect" naming the current operation (the registry cancelled it
//            already): releases the reservation so that a start blocked in the core returns,
//            waits for the start task, cleans up and retires the operation.
//   cancelForShutdown, release, finishAtShutdown: the operation's share of the bridge's
//            shutdown (lifecycle/bridge_lifecycle.h), in that order.
//
// The clean-up releases the core's reservation (twice at most), ends the operation's child
// processes and, when the start touched the machine, runs StopDraxo; the operation counts as
// drained only when all of that is confirmed. One that is not stays current, so that a later
// disconnect with its id tries again. A published tunnel whose disconnect carried "moving":
// true (a start of another service follows) is stopped keeping its place: the core leaves
// the adapter open and StopDraxo leaves its routes for the next start, which has
// kHeldPlaceWait to come (draxo/stop/held_place_deadline.h).
//
// Every task holds `engineLock` while it touches the tunnel; the drain waits for the start
// task's end before it takes the lock, so that a start blocked in the core can finish. The
// drain runs in the workers' stop lane (bridge_worker.h): the release it sends first is what
// lets a start blocked in the core return, so it never waits behind tasks that wait for
// `engineLock`.
//
// Renew answers true renewed; false refused by the core (the operation keeps its earlier
// features); OPERATION_UNKNOWN when the operation stopped being current or was cancelled
// before the core was asked. Log lines:
//   "DRAXO: original owned profile renewed" / "DRAXO: original owned renewal refused"
//   "WARNING: original DRAXO shutdown cleanup remains unconfirmed"

#include <functional>
#include <memory>
#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/draxo/connect/step_result.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner {
class VpnBridge;
struct DraxoStartRequest;
}  // namespace korvel::runner

namespace korvel::runner::owned_draxo {

// The texts that stand for a reservation or a renewal the core answered nothing to.
inline constexpr const char* kNoReservationReceipt = "ERR no owned reservation receipt";
inline constexpr const char* kNoRenewReceipt = "ERR no owned renew receipt";

struct RenewRequest {
  std::string profile;
  std::string trustRoots;
  std::string features;
  bool forceDraxo1 = false;
};

class Lifecycle {
 public:
  Lifecycle(VpnBridge& bridge, OperationPtr operation);

  // The start task: answers true once the tunnel is up and published. The operation counts
  // as finished when it returns, by whatever way.
  void start(DraxoStartRequest& request, const BridgeResult& reply);
  // Instead of `start` when no worker may run it: cancelled, finished and retired.
  void abandon();

  // The start's reservation in the core under the operation's id, taken under the
  // `stateLock` only while not cancelled, so that no cancellation falls between the
  // reservation and its record. With a notice configuration and a core that takes one, the
  // reservation carries it (else it is dropped). Throws Cancelled when cancelled; refused
  // by the core: OPERATION_BUSY with the core's answer.
  DraxoStepResult reserve(const DraxoStartRequest& request);
  // Under the `stateLock`, only while not cancelled: runs `action` and marks the operation
  // published. False, with nothing done, once cancelled.
  bool publish(const std::function<void()>& action);

  // The renew task.
  void renew(const RenewRequest& request, const BridgeResult& reply);

  // The drain task of a disconnect.
  void drain(const BridgeResult& reply);
  // The core's owned stop of the reservation, unless it is released already (or was never
  // taken); it counts as done only on exactly "OK". True when released; a stop that was
  // not confirmed runs again at the next call. Serialised by the `releaseLock`.
  bool release();
  // The clean-up described above; true when drained (also stored in `drainedClean`).
  bool cleanUp();
  // Appends a child process of the operation (none: nothing changes); the operation is then
  // not drained clean until its processes are ended.
  void trackProcess(std::shared_ptr<TrackedProcess> process);

  // The current operation, if any, cancelled (its cancel event signalled) and released, so
  // that a start blocked in the core returns; before any worker is waited for.
  static OperationPtr cancelForShutdown(VpnBridge& bridge);
  // With `engineLock` held, after the workers: the confirmed clean-up when the operation is
  // still current. An unconfirmed one leaves it current with the warning above.
  void finishAtShutdown();

 private:
  // The start's body up to publication; `refused`: another protocol holds the adapter.
  DraxoStepResult connect(DraxoStartRequest& request, bool& refused);
  // A published tunnel whose disconnect said a start follows, with a core that can leave
  // its adapter open: the stop keeps the tunnel's place (draxo/stop/draxo_stop.h).
  bool keepsPlace() const;
  void resetEngineIfTouched();

  VpnBridge& _bridge;
  OperationPtr _operation;
  Operation& _op;
};

}  // namespace korvel::runner::owned_draxo
