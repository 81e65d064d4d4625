#include "lib/runtime/dialer_interrupt.h"

namespace korvel::runtime::detail {

DialInterrupt::DialInterrupt(Runtime& runtime, const CancelToken& token, time::MonoTime deadline,
                             Error timeoutError)
    : _runtime(runtime) {
  std::weak_ptr<State> weak = _state;
  if (token.canEnd()) {
    // Runs at once when the token has already ended.
    _tokenRegistration = token.onDone([weak, token] { stop(weak, token.err()); });
  }
  if (deadline != time::MonoTime{}) {
    _wake = _runtime.scheduleAt(deadline, [weak, timeoutError] { stop(weak, timeoutError); });
  }
}

DialInterrupt::~DialInterrupt() {
  _tokenRegistration.release();
  if (_wake != 0) _runtime.cancelWake(_wake);
}

void DialInterrupt::stepDone() {
  std::lock_guard lock(_state->mutex);
  _state->cancel = nullptr;
}

Error DialInterrupt::reason() const {
  std::lock_guard lock(_state->mutex);
  return _state->reason;
}

void DialInterrupt::stop(const std::weak_ptr<State>& weak, const Error& why) {
  auto state = weak.lock();
  if (!state) return;
  std::lock_guard lock(state->mutex);
  if (state->reason) return;
  state->reason = why;
  if (state->cancel) state->cancel();
}

}  // namespace korvel::runtime::detail
