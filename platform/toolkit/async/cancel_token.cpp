#include "platform/toolkit/async/cancel_token.h"

#include <map>
#include <mutex>

namespace korvel::toolkit::async {

struct CancelToken::State {
  std::mutex mutex;
  bool cancelled = false;
  std::string reason;
  CallbackId nextId = 1;
  std::map<CallbackId, std::function<void()>> callbacks;
  // Held as a bare state, not a Completer: a token dropped uncancelled was never
  // cancelled, so its future stays pending instead of failing as a broken promise.
  std::shared_ptr<detail::FutureState<void>> cancelledFuture;
};

CancelToken::CancelToken() : _state(std::make_shared<State>()) {}

void CancelToken::cancel(std::string reason) const {
  std::map<CallbackId, std::function<void()>> callbacks;
  std::shared_ptr<detail::FutureState<void>> future;
  {
    std::lock_guard lock(_state->mutex);
    if (_state->cancelled) return;
    _state->cancelled = true;
    _state->reason = std::move(reason);
    callbacks.swap(_state->callbacks);
    future = _state->cancelledFuture;
  }
  for (auto& [id, fn] : callbacks) fn();
  if (future) future->trySetValue({});
}

bool CancelToken::isCancelled() const {
  std::lock_guard lock(_state->mutex);
  return _state->cancelled;
}

std::string CancelToken::reason() const {
  std::lock_guard lock(_state->mutex);
  return _state->reason;
}

void CancelToken::throwIfCancelled() const {
  std::lock_guard lock(_state->mutex);
  if (_state->cancelled) throw CancelledException(_state->reason);
}

CancelToken::CallbackId CancelToken::onCancel(std::function<void()> fn) const {
  {
    std::lock_guard lock(_state->mutex);
    if (!_state->cancelled) {
      const CallbackId id = _state->nextId++;
      _state->callbacks.emplace(id, std::move(fn));
      return id;
    }
  }
  fn();
  return 0;
}

bool CancelToken::removeOnCancel(CallbackId id) const {
  std::lock_guard lock(_state->mutex);
  return _state->callbacks.erase(id) > 0;
}

Future<void> CancelToken::whenCancelled() const {
  std::lock_guard lock(_state->mutex);
  if (!_state->cancelledFuture) {
    _state->cancelledFuture = std::make_shared<detail::FutureState<void>>(Executor::current());
    if (_state->cancelled) _state->cancelledFuture->trySetValue({});
  }
  return Future<void>(_state->cancelledFuture);
}

}  // namespace korvel::toolkit::async
