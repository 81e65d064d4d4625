#include "lib/runtime/wake_signal.h"

#include "lib/runtime/select.h"

#include <mutex>
#include <utility>

namespace korvel::runtime {

namespace detail {
struct WakeSignalState {
  std::mutex mutex;
  bool pending = false;
  CaseList waiters;
};
}  // namespace detail

namespace {

class WakeCase final : public Case {
 public:
  explicit WakeCase(std::shared_ptr<detail::WakeSignalState> state) : _state(std::move(state)) {}

 protected:
  void arm() override {
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (!_state->pending) {
      _state->waiters.pushBack(this);
    } else if (claim()) {
      _state->pending = false;
      finish.add(core());
    }
  }
  void disarm() override {
    std::lock_guard lock(_state->mutex);
    _state->waiters.remove(this);
  }

 private:
  std::shared_ptr<detail::WakeSignalState> _state;
};

asio::awaitable<Error> awaitWake(WakeSignal signal, CancelToken token) {
  if (signal.tryConsume()) co_return Error();
  Select select;
  select.done(token);
  auto& woke = select.wake(signal);
  co_await select.wait();
  co_return woke.fired() ? Error() : token.err();
}

}  // namespace

WakeSignal::WakeSignal() : _state(std::make_shared<detail::WakeSignalState>()) {}

bool WakeSignal::post() {
  detail::FinishList finish;
  std::lock_guard lock(_state->mutex);
  if (_state->pending) return false;
  if (Case* c = _state->waiters.claimFront<Case>()) {
    finish.add(c->core());
  } else {
    _state->pending = true;
  }
  return true;
}

bool WakeSignal::tryConsume() {
  std::lock_guard lock(_state->mutex);
  return std::exchange(_state->pending, false);
}

bool WakeSignal::pending() const {
  std::lock_guard lock(_state->mutex);
  return _state->pending;
}

asio::awaitable<Error> WakeSignal::wait(CancelToken token) const { return awaitWake(*this, std::move(token)); }

Case& Select::wake(WakeSignal signal) { return add<WakeCase>(std::move(signal._state)); }

}  // namespace korvel::runtime
