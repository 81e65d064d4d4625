/*
 * Runs a Draxo start on the engine lock, publishes it or cleans it up, and drains it on a stop. A
 * start connects, then publishes under stateLock; any failure except a refusal goes through
 * CleanUpOwnedOperation, whose verdict decides whether the operation may be retired. Start and
 * drain meet through the finished mark: each way out of the start sets it, and the drain waits for
 * it before taking engineLock.
 */
#include "windows/vpn_bridge/draxo/start/start_task.h"

#include <exception>
#include <mutex>

#include "windows/vpn_bridge/draxo/owned/operation_steps.h"
#include "windows/vpn_bridge/draxo/owned/owned_registry.h"
#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

namespace {

using owned_draxo::Operation;
using owned_draxo::OperationPtr;

// Runs `body`, turning what escapes it into the start's failure answers.
template <class Body>
DraxoStepResult guarded(Body&& body) {
  // Cancelled derives from std::runtime_error, so its handler must come first, or a cancellation
  // would be reported as a worker failure.
  try {
    return body();
  } catch (const owned_draxo::Cancelled&) {
    return MakeStepFailure(channel_error::kStartCancelled);
  } catch (const std::exception& e) {
    return MakeStepFailure(ChannelErrorCode::workerFailed, e.what());
  } catch (...) {
    return MakeStepFailure(channel_error::kStartFailed);
  }
}

void resetEngineIfTouched(VpnBridge& bridge, const Operation& operation) {
  // An operation that never changed routing leaves the engine state as it found it.
  if (!operation.windowsResourcesTouched.load()) return;
  bridge.engineState = 0;
  bridge.activeProtocol.clear();
}

}  // namespace

// Stops at the first step that fails and stores the verdict in drainedClean, which
// RetireDrainedOperation checks. Processes are stopped before StopDraxo and again after it, and
// StopDraxo is skipped when no routing was touched.
bool CleanUpOwnedOperation(VpnBridge& bridge, Operation& operation) {
  const bool drained = [&] {
    owned_draxo::RunReleaseAction(operation);
    if (!owned_draxo::RunReleaseAction(operation)) return false;
    if (!bridge.children.StopOperationProcesses(operation.trackedProcesses)) return false;
    if (operation.windowsResourcesTouched.load() && !StopDraxo(bridge, &operation)) {
      bridge.children.StopOperationProcesses(operation.trackedProcesses);
      return false;
    }
    return bridge.children.StopOperationProcesses(operation.trackedProcesses) && operation.resourcesReleased.load();
  }();
  operation.drainedClean.store(drained);
  return drained;
}

void RunDraxoStartTask(VpnBridge& bridge, DraxoStartRequest& request, const OperationPtr& operation,
                       const BridgeResult& reply) {
  owned_draxo::OperationHold hold(operation);
  std::lock_guard engine(bridge.engineLock);
  Operation& op = *operation;

  bool refused = false;
  DraxoStepResult result = guarded([&] {
    owned_draxo::ThrowIfCancelled(op);
    if (bridge.engineState != 0 || !bridge.activeProtocol.empty()) {
      // Kept apart from other failures: nothing was started, and the engine state belongs to the
      // other protocol, so cleanup must not run.
      refused = true;
      return MakeStepFailure(channel_error::kPreviousProtocolOwnsAdapter);
    }
    DraxoStepResult connected = DraxoConnect(bridge, request, operation);
    if (connected.ok) owned_draxo::ThrowIfCancelled(op);
    return connected;
  });
  if (result.ok) {
    result = guarded([&] {
      // Operation::cancel takes the same lock, so a cancellation is either seen here or arrives
      // when the tunnel is fully published.
      std::lock_guard guard(op.stateLock);
      if (op.cancelled.load()) return MakeStepFailure(channel_error::kCancelledBeforePublication);
      bridge.activeFeatures = request.features;
      bridge.activeForceDraxo1 = request.forceDraxo1;
      bridge.observedDraxoState.exchange(2);
      bridge.engineState = 2;
      bridge.activeProtocol = routes::kDraxoEngineProtocol;
      op.published.store(true);
      return MakeStepSuccess();
    });
  }

  if (result.ok) {
    owned_draxo::MarkOperationFinished(op);
    reply.success(toolkit::channels::EncodableValue(true));
    return;
  }
  if (refused) {
    // Nothing ran under the id: a later stop naming it is told so, not that it drained.
    owned_draxo::MarkOperationFinished(op);
    owned_draxo::RetireRefusedOperation(bridge.draxoOperations, operation);
    reply.error(result.failure);
    return;
  }
  if (CleanUpOwnedOperation(bridge, op)) {
    resetEngineIfTouched(bridge, op);
    owned_draxo::MarkOperationFinished(op);
    // A cancelled operation stays current here, so the drain that is waiting for it still finds it
    // and retires it.
    owned_draxo::RetireDrainedOperation(bridge.draxoOperations, operation, /*onlyUncancelled=*/true);
    reply.error(result.failure);
    return;
  }
  // Not retired: the operation stays current with drainedClean false, so new starts are refused
  // until a later drain succeeds.
  owned_draxo::MarkOperationFinished(op);
  reply.error(ChannelErrorCode::ownedCleanupUnconfirmed, std::string(ChannelErrorCodeText(result.failure.code)) + ": " +
                                                             result.failure.message +
                                                             "; original resources have not drained");
}

void DrainDraxoOperation(VpnBridge& bridge, const OperationPtr& operation, const BridgeResult& reply) {
  owned_draxo::RunReleaseAction(*operation);
  // Must come before engineLock: the start task holds that lock for its whole run, so waiting with
  // it held would deadlock.
  owned_draxo::WaitOperationFinished(*operation);
  std::lock_guard engine(bridge.engineLock);
  // Already retired means nothing is left to clean, and a cleanup now could hit a newer
  // operation's tunnel.
  if (!owned_draxo::IsCurrentOperation(bridge.draxoOperations, operation)) {
    reply.success(toolkit::channels::EncodableValue(true));
    return;
  }
  if (!CleanUpOwnedOperation(bridge, *operation)) {
    reply.error(channel_error::kResourcesUnconfirmed);
    return;
  }
  resetEngineIfTouched(bridge, *operation);
  owned_draxo::RetireDrainedOperation(bridge.draxoOperations, operation);
  reply.success(toolkit::channels::EncodableValue(true));
}

// For a start whose task will not run: marking it finished frees a waiting drain, and
// drainedClean, true from construction, lets the retirement through.
void AbandonDraxoStart(VpnBridge& bridge, const OperationPtr& operation) {
  owned_draxo::CancelOwnedOperation(*operation);
  owned_draxo::MarkOperationFinished(*operation);
  owned_draxo::RetireDrainedOperation(bridge.draxoOperations, operation);
}

}  // namespace korvel::runner
