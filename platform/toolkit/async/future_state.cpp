/*
 * Keeps the single result behind a future and passes its waiters to their executors. Waiters queue
 * under the mutex until the result is stored; later ones are posted straight away. In both cases
 * dispatch() runs after the lock is released, so posting never happens while the state is locked.
 */
#include "platform/toolkit/async/future_state.h"

#include <stdexcept>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::async::detail {

void CoroutineResumer::resume() const {
  // Emptying the shared holder first makes a second resume() do nothing and keeps ~Holder from
  // destroying a frame already resumed.
  std::coroutine_handle<> handle = std::exchange(_holder->handle, nullptr);
  if (handle) handle.resume();
}

CoroutineResumer::Holder::~Holder() {
  if (handle) handle.destroy();
}

FutureStateBase::~FutureStateBase() {
  if (_error && !_observed && _report) reportUnhandledError(_error, "unawaited task or future");
}

bool FutureStateBase::isReady() const {
  std::lock_guard lock(_mutex);
  return _ready;
}

bool FutureStateBase::hasError() const {
  std::lock_guard lock(_mutex);
  return _ready && _error != nullptr;
}

std::exception_ptr FutureStateBase::error() {
  std::lock_guard lock(_mutex);
  // Set even while pending, so a failure that arrives later goes unreported too.
  _observed = true;
  return _error;
}

void FutureStateBase::markObserved() {
  std::lock_guard lock(_mutex);
  _observed = true;
}

void FutureStateBase::addContinuation(std::function<void()> fn) {
  Executor* executor = Executor::current();
  if (executor == nullptr) executor = _home;
  if (executor == nullptr) {
    throw std::logic_error("Future: waiting needs an executor, and none is current on this thread");
  }
  std::vector<Continuation> ready;
  {
    std::lock_guard lock(_mutex);
    _observed = true;
    if (_ready) {
      ready.push_back({executor->remote(), Zone::current(), std::move(fn)});
    } else {
      _continuations.push_back({executor->remote(), Zone::current(), std::move(fn)});
    }
  }
  dispatch(std::move(ready));
}

bool FutureStateBase::tryFail(std::exception_ptr error, bool report) {
  return tryFinish([&] {
    _error = std::move(error);
    _report = report;
  });
}

void FutureStateBase::dispatch(std::vector<Continuation> continuations) {
  if (continuations.empty()) return;
  // Future::onComplete holds the state only weakly; this reference in each posted call is what
  // lets its lock() succeed.
  std::shared_ptr<FutureStateBase> self = shared_from_this();
  for (auto& c : continuations) {
    c.executor->postInZone(c.zone, [self, fn = std::move(c.fn)] { fn(); });
  }
}

}  // namespace korvel::toolkit::async::detail
