#pragma once

// owned_draxo::Operation: one Draxo tunnel start, from the reservation of its id in the tunnel
// core to the stop that names the same id, and the bridge's registry that admits at most one
// current operation. An operation is held by shared ownership (the registry while it is
// current, every worker task on it, the block-notice owner binding); it goes when the last
// owner lets go.
//
// Lock order, outermost first: the bridge's `engineLock`, the registry's `lock`, an
// operation's `stateLock`. The flags are atomics and may be read without the `stateLock`;
// `cancelled` and `published` change only under it, so publication and cancellation exclude
// each other.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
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

  const std::string id;    // 32 characters 0-9 a-f
  const bool runnerMadeId;  // the runner made the id (the connect carried none)
  CancelEvent cancelEvent;  // signalled together with `cancelled`
  std::atomic<bool> cancelled{false};                // never cleared
  std::atomic<bool> windowsResourcesTouched{false};  // set just before the first routing change
  std::atomic<bool> drainedClean{true};              // false: resources not confirmed released
  std::atomic<bool> resourcesReleased{true};         // false while the core reservation is held
  std::atomic<bool> published{false};
  // Guards cancellation, publication, the acquire step and the release slot.
  std::mutex stateLock;

  // Set once when the start task ended or was refused; the drain waits for it.
  std::mutex finishedLock;
  std::condition_variable finishedChanged;
  bool finished = false;

  // Gives back what the acquire step took; serialised by `releaseLock`.
  std::mutex releaseLock;
  std::function<bool()> releaseAction;

  // Child processes of the operation.
  TrackedProcessList trackedProcesses;
};

using OperationPtr = std::shared_ptr<Operation>;

// One per bridge. `lock` guards every field.
struct OwnedOperationRegistry {
  std::mutex lock;
  OperationPtr current;
  std::set<std::string> reservedIds;  // app-given ids reserved in this process; never shrinks
  std::set<std::string> drainedIds;   // app-given ids that left drained clean; never shrinks
};

}  // namespace korvel::runner::owned_draxo
