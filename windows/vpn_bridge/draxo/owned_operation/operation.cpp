/*
 * Implements the cancel event and ties it to the operation's cancelled flag, so pollers and
 * waiters learn of the same cancellation.
 */
#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner::owned_draxo {

void CancelEvent::signal() {
  {
    std::lock_guard guard(lock_);
    signalled_ = true;
  }
  changed_.notify_all();
}

bool CancelEvent::signalled() const {
  std::lock_guard guard(lock_);
  return signalled_;
}

// The predicate covers a signal sent before the wait and spurious wake-ups.
bool CancelEvent::waitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, timeout, [this] { return signalled_; });
}

// Holding stateLock makes cancellation fall wholly before or after publication.
void Operation::cancel() {
  std::lock_guard guard(stateLock);
  cancelled.store(true);
  cancelEvent.signal();
}

}  // namespace korvel::runner::owned_draxo
