#pragma once

// owned_draxo::Operation: one Draxo tunnel start, from the reservation of its id in the tunnel
// core to the stop that names the same id. An operation is held by shared ownership (the
// registry while it is current, every worker task on it, the block-notice owner binding); it
// goes when the last owner lets go. What is done with it, step by step, is the lifecycle
// (owned_lifecycle/operation_lifecycle.h); which one is current is the registry (operation_registry.h).
//
// Lock order, outermost first: the bridge's `engineLock`; the registry's `lock` or an
// operation's `releaseLock` (never both); the operation's `stateLock`. The flags are atomics
// and may be read without the `stateLock`; `cancelled` and `published` change only under it,
// so publication and cancellation exclude each other.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "windows/vpn_bridge/protected/tracked_process.h"

namespace korvel::runner::owned_draxo {

// Thrown by a start's check points once its operation is cancelled.
struct Cancelled : std::runtime_error {
  Cancelled() : std::runtime_error("owned Draxo operation cancelled") {}
};

// A manual-reset event: once signalled it stays signalled; waits wake on it.
class CancelEvent {
 public:
  void signal();
  bool signalled() const;
  // True when signalled within `timeout` (a real wait; test code passes zero to poll).
  bool waitFor(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool signalled_ = false;
};

struct Operation {
  Operation(std::string operationId, bool runnerMade) : id(std::move(operationId)), runnerMadeId(runnerMade) {}
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Under the `stateLock`: cancelled, and the cancel event signalled.
  void cancel();
  // Throws Cancelled once the operation is cancelled.
  void throwIfCancelled() const {
    if (cancelled.load()) throw Cancelled();
  }

  const std::string id;    // 32 characters 0-9 a-f
  const bool runnerMadeId;  // the runner made the id (the connect carried none)
  CancelEvent cancelEvent;  // signalled together with `cancelled`
  std::atomic<bool> cancelled{false};                // never cleared
  std::atomic<bool> windowsResourcesTouched{false};  // set just before the first routing change
  std::atomic<bool> drainedClean{true};              // false: resources not confirmed released
  std::atomic<bool> resourcesReleased{true};         // false while the core reservation is held
  std::atomic<bool> published{false};
  // The disconnect said a start follows (the tunnel moves): the stop keeps the tunnel's place.
  std::atomic<bool> moving{false};
  // Guards cancellation, publication, the reservation and `resourcesReleased` changing to false.
  std::mutex stateLock;

  // Set once when the start task ended or was refused; the drain waits for it.
  std::mutex finishedLock;
  std::condition_variable finishedChanged;
  bool finished = false;

  // Serialises the core's owned stops of the reservation.
  std::mutex releaseLock;

  // Child processes of the operation.
  TrackedProcessList trackedProcesses;
};

using OperationPtr = std::shared_ptr<Operation>;

}  // namespace korvel::runner::owned_draxo
