#include "windows/vpn_bridge/draxo/owned/operation_steps.h"

#include <utility>

namespace korvel::runner::owned_draxo {

void ThrowIfCancelled(const Operation& operation) {
  if (operation.cancelled.load()) throw Cancelled();
}

bool AcquireWithReleaseAction(Operation& operation, const std::function<bool()>& acquire,
                              std::function<bool()> release) {
  std::lock_guard guard(operation.stateLock);
  if (operation.cancelled.load()) return false;
  if (!acquire()) return false;
  operation.resourcesReleased.store(false);
  operation.releaseAction = std::move(release);
  return true;
}

bool RunReleaseAction(Operation& operation) {
  std::lock_guard serial(operation.releaseLock);
  std::function<bool()> action;
  {
    std::lock_guard guard(operation.stateLock);
    action = operation.releaseAction;
  }
  if (!action || operation.resourcesReleased.load()) return true;
  const bool released = action();
  operation.resourcesReleased.store(released);
  return released;
}

void TrackOperationProcess(Operation& operation, std::shared_ptr<TrackedProcess> process) {
  if (!process) return;
  std::lock_guard guard(operation.trackedProcesses.lock);
  operation.trackedProcesses.processes.push_back(std::move(process));
  operation.drainedClean.store(false);
}

bool PublishOwnedRenewal(Operation& operation, const std::function<void()>& action) {
  std::lock_guard guard(operation.stateLock);
  if (operation.cancelled.load()) return false;
  action();
  operation.published.store(true);
  return true;
}

void MarkOperationFinished(Operation& operation) {
  {
    std::lock_guard guard(operation.finishedLock);
    operation.finished = true;
  }
  operation.finishedChanged.notify_all();
}

void WaitOperationFinished(Operation& operation) {
  std::unique_lock guard(operation.finishedLock);
  operation.finishedChanged.wait(guard, [&] { return operation.finished; });
}

}  // namespace korvel::runner::owned_draxo
