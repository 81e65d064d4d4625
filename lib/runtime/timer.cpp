#include "lib/runtime/timer.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/ticker.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace korvel::runtime {

namespace detail {

struct TimerState : std::enable_shared_from_this<TimerState> {
  explicit TimerState(std::shared_ptr<WakeService> w) : wakes(std::move(w)) {}
  ~TimerState() {
    if (wakeId) wakes->cancel(wakeId);
  }

  // Under the mutex. Every arming gets a generation; a wake-up of an older one is ignored.
  void disarmLocked() {
    ++generation;
    fired = false;
    active = false;
    deadline.reset();
    if (wakeId) wakes->cancel(std::exchange(wakeId, 0));
  }

  // Under the mutex: arms for `at` with the current generation.
  void scheduleLocked(time::MonoTime at) {
    active = true;
    deadline = at;
    std::weak_ptr<TimerState> weak = weak_from_this();
    const std::uint64_t gen = generation;
    wakeId = wakes->scheduleAt(at, [weak, gen] {
      if (auto state = weak.lock()) state->onWake(gen);
    });
  }

  void onWake(std::uint64_t gen) {
    FinishList finish;
    std::lock_guard lock(mutex);
    if (gen != generation || !active) return;
    active = false;
    wakeId = 0;
    if (Case* c = waiters.claimFront<Case>()) {
      finish.add(c->core());  // handed straight to a waiter: consumed
    } else {
      fired = true;  // a tick nobody took yet; later ticks coalesce into it
    }
    if (period) {
      // The next tick keeps the cadence; ticks that fell behind (a late wake-up on real
      // time) are skipped rather than delivered in a burst.
      time::MonoTime next = *deadline + *period;
      const time::MonoTime now = wakes->now();
      while (next <= now) next += *period;
      scheduleLocked(next);
    }
  }

  std::shared_ptr<WakeService> wakes;
  std::mutex mutex;
  std::uint64_t generation = 0;
  bool active = false;  // armed, not fired yet
  bool fired = false;   // fired, not consumed yet
  std::optional<time::MonoTime> deadline;
  std::optional<time::Duration> period;  // a ticker's
  WakeService::WakeId wakeId = 0;
  CaseList waiters;
};

}  // namespace detail

namespace {

class TimerCase final : public Case {
 public:
  explicit TimerCase(std::shared_ptr<detail::TimerState> state) : _state(std::move(state)) {}

 protected:
  void arm() override {
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (!_state->fired) {
      _state->waiters.pushBack(this);
    } else if (claim()) {
      _state->fired = false;
      finish.add(core());
    }
  }
  void disarm() override {
    std::lock_guard lock(_state->mutex);
    _state->waiters.remove(this);
  }

 private:
  std::shared_ptr<detail::TimerState> _state;
};

// A one-off deadline: its own wake-up, cancelled when the wait ends. The wake-up reaches the
// case through a shared cell that disarm() empties, since on real time the wake-up may run
// on another thread while the wait is ending.
class DeadlineCase final : public Case {
 public:
  DeadlineCase(std::shared_ptr<detail::WakeService> wakes, time::MonoTime at)
      : _wakes(std::move(wakes)), _at(at), _cell(std::make_shared<Cell>()) {}

 protected:
  void arm() override {
    if (_wakes->now() >= _at) {
      if (claim()) core()->finish();
      return;
    }
    _cell->target = this;
    std::weak_ptr<Cell> weak = _cell;
    _wake = _wakes->scheduleAt(_at, [weak] {
      auto cell = weak.lock();
      if (!cell) return;
      detail::WaitCore* won = nullptr;
      {
        std::lock_guard lock(cell->mutex);
        if (cell->target && cell->target->claim()) won = cell->target->core();
        cell->target = nullptr;
      }
      if (won) won->finish();
    });
  }
  void disarm() override {
    {
      std::lock_guard lock(_cell->mutex);
      _cell->target = nullptr;
    }
    if (_wake) _wakes->cancel(std::exchange(_wake, 0));
  }

 private:
  struct Cell {
    std::mutex mutex;
    DeadlineCase* target = nullptr;
  };
  friend struct Cell;

  std::shared_ptr<detail::WakeService> _wakes;
  time::MonoTime _at;
  std::shared_ptr<Cell> _cell;
  detail::WakeService::WakeId _wake = 0;
};

bool consumeFire(detail::TimerState& state) {
  std::lock_guard lock(state.mutex);
  return std::exchange(state.fired, false);
}

asio::awaitable<Error> awaitFire(std::shared_ptr<detail::TimerState> state, CancelToken token) {
  if (consumeFire(*state)) co_return Error();
  Select select;
  select.done(token);
  auto& fire = select.add<TimerCase>(std::move(state));
  co_await select.wait();
  co_return fire.fired() ? Error() : token.err();
}

asio::awaitable<Error> sleepUntilFree(std::shared_ptr<detail::WakeService> wakes, time::MonoTime at,
                                      CancelToken token) {
  if (token.isDone()) co_return token.err();
  if (wakes->now() >= at) co_return Error();
  Select select;
  select.done(token);
  auto& end = select.add<DeadlineCase>(std::move(wakes), at);
  co_await select.wait();
  co_return end.fired() ? Error() : token.err();
}

}  // namespace

Timer::Timer(Runtime& rt) : _state(std::make_shared<detail::TimerState>(rt.wakeService())) {}

void Timer::resetAt(time::MonoTime at) {
  std::lock_guard lock(_state->mutex);
  _state->disarmLocked();
  _state->scheduleLocked(at);
}

void Timer::reset(time::Duration delay) { resetAt(_state->wakes->now() + delay); }

bool Timer::stop() {
  std::lock_guard lock(_state->mutex);
  const bool wasActive = _state->active;
  _state->disarmLocked();
  return wasActive;
}

bool Timer::armed() const {
  std::lock_guard lock(_state->mutex);
  return _state->active;
}

std::optional<time::MonoTime> Timer::deadline() const {
  std::lock_guard lock(_state->mutex);
  return _state->deadline;
}

bool Timer::tryConsume() { return consumeFire(*_state); }

asio::awaitable<Error> Timer::wait(CancelToken token) const { return awaitFire(_state, std::move(token)); }

Ticker::Ticker(Runtime& rt, time::Duration period)
    : _state(std::make_shared<detail::TimerState>(rt.wakeService())) {
  reset(period);
}

void Ticker::reset(time::Duration period) {
  if (period <= time::Duration::zero()) throw std::invalid_argument("a Ticker needs a positive period");
  std::lock_guard lock(_state->mutex);
  _state->disarmLocked();
  _state->period = period;
  _state->scheduleLocked(_state->wakes->now() + period);
}

void Ticker::stop() {
  std::lock_guard lock(_state->mutex);
  _state->disarmLocked();
}

bool Ticker::tryConsume() { return consumeFire(*_state); }

asio::awaitable<Error> Ticker::wait(CancelToken token) const { return awaitFire(_state, std::move(token)); }

Case& Select::tick(Ticker ticker) { return add<TimerCase>(std::move(ticker._state)); }

asio::awaitable<Error> sleepFor(Runtime& rt, time::Duration delay, CancelToken token) {
  return sleepUntilFree(rt.wakeService(), rt.now() + delay, std::move(token));
}

asio::awaitable<Error> sleepUntil(Runtime& rt, time::MonoTime at, CancelToken token) {
  return sleepUntilFree(rt.wakeService(), at, std::move(token));
}

Case& Select::timer(Timer timer) { return add<TimerCase>(std::move(timer._state)); }

Case& Select::at(Runtime& rt, time::MonoTime deadline) { return add<DeadlineCase>(rt.wakeService(), deadline); }

Case& Select::after(Runtime& rt, time::Duration delay) { return at(rt, rt.now() + delay); }

}  // namespace korvel::runtime
