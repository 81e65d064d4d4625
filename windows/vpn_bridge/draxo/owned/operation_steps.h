#pragma once

// The small steps every task on an owned operation shares: taking a resource together with
// the action that gives it back, giving it back until that succeeds once, child processes,
// publication and the finished flag.
//
//   if (!AcquireWithReleaseAction(*op, reserve, release)) ...;   // nothing taken when cancelled
//   RunReleaseAction(*op);                                       // true: released
//   OperationHold hold(op);                                      // finished when it goes
//
// Lock order: the release lock before the `stateLock`.

#include <functional>
#include <memory>

#include "windows/vpn_bridge/draxo/state/owned_operation.h"

namespace korvel::runner::owned_draxo {

// Throws Cancelled once the operation is cancelled.
void ThrowIfCancelled(const Operation& operation);

// Under the `stateLock`, only while not cancelled: runs `acquire`; when it answers true the
// operation holds the resource (`resourcesReleased` clear) and `release` replaces any
// earlier release action. A cancellation cannot fall between the two.
bool AcquireWithReleaseAction(Operation& operation, const std::function<bool()>& acquire,
                              std::function<bool()> release);
// Gives the resource back unless it is released already; true when it counts as released.
// A release action that answered false runs again at the next call.
bool RunReleaseAction(Operation& operation);

// Appends a child process of the operation (none: nothing changes); the operation is then
// not drained clean until its processes are ended.
void TrackOperationProcess(Operation& operation, std::shared_ptr<TrackedProcess> process);

// Under the `stateLock`, only while not cancelled: runs `action` and marks the operation
// published. False, with nothing done, once cancelled.
bool PublishOwnedRenewal(Operation& operation, const std::function<void()>& action);

void MarkOperationFinished(Operation& operation);
// Returns once the operation's start task has ended (or was refused).
void WaitOperationFinished(Operation& operation);

// A task's share of an operation: marks it finished when the task leaves by any way.
class OperationHold {
 public:
  explicit OperationHold(OperationPtr operation) : _operation(std::move(operation)) {}
  ~OperationHold() {
    if (_operation) MarkOperationFinished(*_operation);
  }
  OperationHold(const OperationHold&) = delete;
  OperationHold& operator=(const OperationHold&) = delete;

 private:
  OperationPtr _operation;
};

}  // namespace korvel::runner::owned_draxo
