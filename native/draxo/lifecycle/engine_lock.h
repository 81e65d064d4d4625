#pragma once

// The two ways an engine's lock meets its stop signal. An action taken under the lock while
// the engine runs either finishes before the stop captures the engine's state, or never
// runs at all:
//
//   if (!WhileRunning(mu, done, [&] { tunnel = fresh; })) fresh->Stop();   // engine stopped
//   CloseRunning(mu, fireDone, [&] { taken = std::move(tunnel); });
//
// The signal fires before the lock is taken, so that whatever waits on the signal never
// runs under the engine's lock.

#include <mutex>
#include <utility>

#include "lib/runtime/cancel_token.h"

namespace korvel::core::lifecycle {

// Runs `action` under `mu` and answers true, unless `done` has ended; then answers false
// without running it.
template <class Lock, class Action>
bool WhileRunning(Lock& mu, const runtime::CancelToken& done, Action&& action) {
  std::lock_guard guard(mu);
  if (done.isDone()) return false;
  std::forward<Action>(action)();
  return true;
}

// Fires the stop signal, then runs `capture` under `mu`.
template <class Lock, class Capture>
void CloseRunning(Lock& mu, const runtime::CancelFunc& fireDone, Capture&& capture) {
  fireDone();
  std::lock_guard guard(mu);
  std::forward<Capture>(capture)();
}

}  // namespace korvel::core::lifecycle
