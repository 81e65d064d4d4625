#include "platform/toolkit/async/timer.h"

#include <algorithm>
#include <stdexcept>

namespace korvel::toolkit::async {

struct Timer::State {
  Executor* executor;
  // Cancels through the remote: a timer let go after its executor must not reach it.
  std::shared_ptr<Executor::Remote> remote;
  MonoTime start;
  Duration first;   // delay of a one-shot, or the period
  Duration period;  // zero for a one-shot
  std::function<void()> fn;
  Zone zone;
  bool active = true;
  std::int64_t tick = 0;
  Executor::TimerId pending = 0;
};

namespace {
Executor& currentExecutor() {
  Executor* executor = Executor::current();
  if (executor == nullptr) throw std::logic_error("Timer: no executor is current on this thread");
  return *executor;
}
}  // namespace

Timer::Timer(Executor& executor, Duration delay, std::function<void()> fn)
    : _state(start(executor, delay, Duration::zero(), std::move(fn))) {}

Timer::Timer(Duration delay, std::function<void()> fn) : Timer(currentExecutor(), delay, std::move(fn)) {}

Timer Timer::periodic(Executor& executor, Duration period, std::function<void()> fn) {
  if (period <= Duration::zero()) throw std::invalid_argument("Timer::periodic: period must be positive");
  Timer timer;
  timer._state = start(executor, period, period, std::move(fn));
  return timer;
}

Timer Timer::periodic(Duration period, std::function<void()> fn) {
  return periodic(currentExecutor(), period, std::move(fn));
}

Timer::~Timer() { cancel(); }

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    _state = std::move(other._state);
  }
  return *this;
}

std::shared_ptr<Timer::State> Timer::start(Executor& executor, Duration delay, Duration period,
                                           std::function<void()> fn) {
  auto state = std::make_shared<State>();
  state->executor = &executor;
  state->remote = executor.remote();
  state->start = executor.now();
  state->first = delay;
  state->period = period;
  state->fn = std::move(fn);
  state->zone = Zone::current();
  schedule(state);
  return state;
}

void Timer::schedule(const std::shared_ptr<State>& state) {
  const MonoTime due = state->period == Duration::zero()
                           ? state->start + state->first
                           : state->start + state->period * (state->tick + 1);
  const Duration delay = std::max(Duration::zero(), due - state->executor->now());
  // The executor holds the state only weakly: a dropped Timer cancels, and nothing keeps
  // the callback's captures alive past that.
  std::weak_ptr<State> weak = state;
  state->pending = state->zone.run([&] {
    return state->executor->postAfter(delay, [weak] {
      auto s = weak.lock();
      if (!s || !s->active) return;
      s->pending = 0;
      if (s->period == Duration::zero()) {
        s->active = false;
        s->tick = 1;
      } else {
        const auto elapsed = (s->executor->now() - s->start) / s->period;
        s->tick = std::max<std::int64_t>(s->tick + 1, elapsed);
        schedule(s);  // before the callback, so the callback may cancel it
      }
      auto fn = s->fn;  // the callback may cancel or even destroy its Timer
      fn();
    });
  });
}

void Timer::cancel() {
  if (!_state || !_state->active) return;
  _state->active = false;
  if (_state->pending != 0) _state->remote->cancel(_state->pending);
  _state->pending = 0;
}

bool Timer::isActive() const { return _state && _state->active; }

std::int64_t Timer::tick() const { return _state ? _state->tick : 0; }

}  // namespace korvel::toolkit::async
