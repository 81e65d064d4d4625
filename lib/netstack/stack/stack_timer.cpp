#include "lib/netstack/stack/stack_timer.h"

#include "lib/netstack/stack/stack.h"

#include <asio/post.hpp>

#include <atomic>

namespace korvel::netstack {

namespace detail {

struct StackTimerState {
  StackTimerState(Stack& owner, std::function<void()> fire)
      : runtime(owner.runtime()), strand(owner.strand()), stack(owner.weak_from_this()), onFire(std::move(fire)) {}

  runtime::Runtime& runtime;
  Stack::Executor strand;
  std::weak_ptr<Stack> stack;
  std::function<void()> onFire;
  // Written on the strand, except by the timer's destructor, which may run on whichever
  // thread dropped the timer's owner (a flow ending on a worker can release the tunnel):
  // hence atomic. `at` is the owner's alone.
  std::atomic<std::uint64_t> generation{0};
  std::atomic<bool> armed{false};
  time::MonoTime at{};
  std::atomic<runtime::Runtime::WakeId> wake{0};

  void cancelWake() {
    const runtime::Runtime::WakeId pending = wake.exchange(0);
    if (pending != 0) runtime.cancelWake(pending);
  }
};

}  // namespace detail

StackTimer::StackTimer(Stack& stack, std::function<void()> onFire)
    : _state(std::make_shared<detail::StackTimerState>(stack, std::move(onFire))) {}

StackTimer::~StackTimer() { stop(); }

void StackTimer::resetAt(time::MonoTime at) {
  auto& state = *_state;
  state.cancelWake();
  const std::uint64_t generation = ++state.generation;
  state.armed = true;
  state.at = at;
  std::weak_ptr<detail::StackTimerState> weak = _state;
  // The wake-up runs on the clock's thread: it only posts to the strand, where the
  // generation tells a current fire from a stale one.
  state.wake = state.runtime.scheduleAt(at, [weak, generation, strand = state.strand] {
    asio::post(strand, [weak, generation] {
      auto self = weak.lock();
      if (!self || self->generation != generation || !self->armed) return;
      self->armed = false;
      self->wake = 0;
      auto stack = self->stack.lock();
      if (!stack || stack->stopped()) return;
      self->onFire();
    });
  });
}

void StackTimer::reset(time::Duration delay) { resetAt(_state->runtime.now() + delay); }

bool StackTimer::stop() {
  auto& state = *_state;
  const bool wasArmed = state.armed;
  state.cancelWake();
  state.armed = false;
  ++state.generation;
  return wasArmed;
}

bool StackTimer::armed() const { return _state->armed; }

time::MonoTime StackTimer::deadline() const { return _state->at; }

}  // namespace korvel::netstack
