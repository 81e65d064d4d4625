#include "windows/vpn_bridge/draxo/owned_lifecycle/operation_lifecycle.h"

#include <exception>
#include <mutex>
#include <utility>

#include "native/draxo/capi/exports/draxo_core.h"
#include "windows/vpn_bridge/draxo/connect/draxo_connect.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"
#include "windows/vpn_bridge/draxo/stop/held_place_deadline.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner::owned_draxo {

namespace {

using toolkit::channels::EncodableValue;

// Runs `body`, turning what escapes it into the start's failure answers.
template <class Body>
DraxoStepResult guarded(Body&& body) {
  try {
    return body();
  } catch (const Cancelled&) {
    return MakeStepFailure(channel_error::kStartCancelled);
  } catch (const std::exception& e) {
    return MakeStepFailure(ChannelErrorCode::workerFailed, e.what());
  } catch (...) {
    return MakeStepFailure(channel_error::kStartFailed);
  }
}

void markFinished(Operation& operation) {
  {
    std::lock_guard guard(operation.finishedLock);
    operation.finished = true;
  }
  operation.finishedChanged.notify_all();
}

// Returns once the operation's start task has ended (or was refused).
void waitFinished(Operation& operation) {
  std::unique_lock guard(operation.finishedLock);
  operation.finishedChanged.wait(guard, [&] { return operation.finished; });
}

// The start task's share of its operation: marks it finished when the task leaves by any way.
class FinishedOnExit {
 public:
  explicit FinishedOnExit(Operation& operation) : _operation(operation) {}
  ~FinishedOnExit() { markFinished(_operation); }
  FinishedOnExit(const FinishedOnExit&) = delete;
  FinishedOnExit& operator=(const FinishedOnExit&) = delete;

 private:
  Operation& _operation;
};

}  // namespace

Lifecycle::Lifecycle(VpnBridge& bridge, OperationPtr operation)
    : _bridge(bridge), _operation(std::move(operation)), _op(*_operation) {}

// --- start ---------------------------------------------------------------------------------

void Lifecycle::start(DraxoStartRequest& request, const BridgeResult& reply) {
  FinishedOnExit finishedOnExit(_op);
  std::lock_guard engine(_bridge.engineLock);

  bool refused = false;
  DraxoStepResult result = guarded([&] { return connect(request, refused); });
  if (result.ok) {
    result = guarded([&] {
      const bool published = publish([&] {
        _bridge.activeFeatures = request.features;
        _bridge.activeForceDraxo1 = request.forceDraxo1;
        _bridge.observedDraxoState.exchange(2);
        _bridge.engineState = 2;
        _bridge.activeProtocol = routes::kDraxoEngineProtocol;
      });
      return published ? MakeStepSuccess() : MakeStepFailure(channel_error::kCancelledBeforePublication);
    });
  }

  if (result.ok) {
    markFinished(_op);
    reply.success(EncodableValue(true));
    return;
  }
  if (refused) {
    // Nothing ran under the id: a later stop naming it is told so, not that it drained.
    markFinished(_op);
    RetireRefusedOperation(_bridge.draxoOperations, _operation);
    reply.error(result.failure);
    return;
  }
  if (cleanUp()) {
    resetEngineIfTouched();
    markFinished(_op);
    RetireDrainedOperation(_bridge.draxoOperations, _operation, /*onlyUncancelled=*/true);
    reply.error(result.failure);
    return;
  }
  markFinished(_op);
  reply.error(ChannelErrorCode::ownedCleanupUnconfirmed, std::string(ChannelErrorCodeText(result.failure.code)) + ": " +
                                                             result.failure.message +
                                                             "; original resources have not drained");
}

DraxoStepResult Lifecycle::connect(DraxoStartRequest& request, bool& refused) {
  _op.throwIfCancelled();
  if (_bridge.engineState != 0 || !_bridge.activeProtocol.empty()) {
    refused = true;
    return MakeStepFailure(channel_error::kPreviousProtocolOwnsAdapter);
  }
  if (auto r = OpenDraxoStart(_bridge, _op); !r.ok) return r;
  if (auto r = reserve(request); !r.ok) return r;
  if (auto r = DraxoConnect(_bridge, request, _op); !r.ok) return r;
  _op.throwIfCancelled();
  return MakeStepSuccess();
}

DraxoStepResult Lifecycle::reserve(const DraxoStartRequest& request) {
  const DraxoCoreBinding& core = _bridge.draxoCore;
  std::string reply;
  bool reserved = false;
  {
    std::lock_guard guard(_op.stateLock);
    if (!_op.cancelled.load()) {
      const int force = request.forceDraxo1 ? 1 : 0;
      char* answer = nullptr;
      if (!request.noticeConfiguration.empty() && DraxoCoreHas(core, core.prepareStartWithBlockNotice)) {
        answer = core.prepareStartWithBlockNotice(_op.id.c_str(), request.features.c_str(), force,
                                                  request.noticeConfiguration.c_str());
      } else {
        answer = core.prepareStart(_op.id.c_str(), request.features.c_str(), force);
      }
      reply = TakeCoreText(core, answer).value_or(kNoReservationReceipt);
      reserved = reply.rfind(DRAXO_REPLY_OK, 0) == 0;
      if (reserved) _op.resourcesReleased.store(false);
    }
  }
  if (reserved) return MakeStepSuccess();
  _op.throwIfCancelled();
  return MakeStepFailure(ChannelErrorCode::operationBusy, reply.empty() ? kNoReservationReceipt : reply);
}

bool Lifecycle::publish(const std::function<void()>& action) {
  std::lock_guard guard(_op.stateLock);
  if (_op.cancelled.load()) return false;
  action();
  _op.published.store(true);
  return true;
}

void Lifecycle::abandon() {
  _op.cancel();
  markFinished(_op);
  RetireDrainedOperation(_bridge.draxoOperations, _operation);
}

// --- renew ---------------------------------------------------------------------------------

void Lifecycle::renew(const RenewRequest& request, const BridgeResult& reply) {
  std::lock_guard engine(_bridge.engineLock);
  if (!IsCurrentUncancelled(_bridge.draxoOperations, _operation)) {
    reply.error(channel_error::kRenewAdmissionExpired);
    return;
  }
  if (_op.cancelled.load()) {
    reply.error(channel_error::kRenewCancelled);
    return;
  }
  const DraxoCoreBinding& core = _bridge.draxoCore;
  const std::string answer = TakeCoreText(core, core.renewOwned(_op.id.c_str(), request.profile.c_str(),
                                                                request.trustRoots.c_str(), request.features.c_str(),
                                                                request.forceDraxo1 ? 1 : 0))
                                 .value_or(kNoRenewReceipt);
  bool renewed = false;
  if (answer == DRAXO_REPLY_OK) {
    renewed = publish([&] {
      _bridge.activeFeatures = request.features;
      _bridge.activeForceDraxo1 = request.forceDraxo1;
    });
  }
  _bridge.log.write(renewed ? "DRAXO: original owned profile renewed" : "DRAXO: original owned renewal refused");
  reply.success(EncodableValue(renewed));
}

// --- stop ----------------------------------------------------------------------------------

void Lifecycle::drain(const BridgeResult& reply) {
  release();
  waitFinished(_op);
  std::lock_guard engine(_bridge.engineLock);
  if (!IsCurrentOperation(_bridge.draxoOperations, _operation)) {
    reply.success(EncodableValue(true));
    return;
  }
  if (!cleanUp()) {
    reply.error(channel_error::kResourcesUnconfirmed);
    return;
  }
  if (_bridge.draxoTunnel.heldAdapterLuid.load() != 0) ArmHeldPlaceDeadline(_bridge);
  resetEngineIfTouched();
  RetireDrainedOperation(_bridge.draxoOperations, _operation);
  reply.success(EncodableValue(true));
}

bool Lifecycle::release() {
  std::lock_guard serial(_op.releaseLock);
  {
    std::lock_guard guard(_op.stateLock);
    if (_op.resourcesReleased.load()) return true;
  }
  const DraxoCoreBinding& core = _bridge.draxoCore;
  const auto reply =
      TakeCoreText(core, keepsPlace() ? core.stopOwnedForMove(_op.id.c_str()) : core.stopOwned(_op.id.c_str()));
  const bool released = reply && *reply == DRAXO_REPLY_OK;
  _op.resourcesReleased.store(released);
  return released;
}

bool Lifecycle::cleanUp() {
  const bool drained = [&] {
    release();
    if (!release()) return false;
    if (!_bridge.children.StopOperationProcesses(_op.trackedProcesses)) return false;
    const DraxoStopScope scope = keepsPlace() ? DraxoStopScope::keepPlace : DraxoStopScope::everything;
    if (_op.windowsResourcesTouched.load() && !StopDraxo(_bridge, &_op, scope)) {
      _bridge.children.StopOperationProcesses(_op.trackedProcesses);
      return false;
    }
    return _bridge.children.StopOperationProcesses(_op.trackedProcesses) && _op.resourcesReleased.load();
  }();
  _op.drainedClean.store(drained);
  return drained;
}

bool Lifecycle::keepsPlace() const {
  const DraxoCoreBinding& core = _bridge.draxoCore;
  return _op.moving.load() && _op.published.load() && DraxoCoreHas(core, core.stopOwnedForMove);
}

void Lifecycle::resetEngineIfTouched() {
  if (!_op.windowsResourcesTouched.load()) return;
  _bridge.engineState = 0;
  _bridge.activeProtocol.clear();
}

void Lifecycle::trackProcess(std::shared_ptr<TrackedProcess> process) {
  if (!process) return;
  std::lock_guard guard(_op.trackedProcesses.lock);
  _op.trackedProcesses.processes.push_back(std::move(process));
  _op.drainedClean.store(false);
}

// --- shutdown ------------------------------------------------------------------------------

OperationPtr Lifecycle::cancelForShutdown(VpnBridge& bridge) {
  OperationPtr operation = CancelCurrentOperation(bridge.draxoOperations);
  if (operation) Lifecycle(bridge, operation).release();
  return operation;
}

void Lifecycle::finishAtShutdown() {
  if (!IsCurrentOperation(_bridge.draxoOperations, _operation)) return;
  if (!cleanUp()) _bridge.log.write("WARNING: original DRAXO shutdown cleanup remains unconfirmed");
  RetireDrainedOperation(_bridge.draxoOperations, _operation);
}

}  // namespace korvel::runner::owned_draxo
