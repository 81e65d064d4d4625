#pragma once

// Timer: a cancellable one-shot or periodic callback on an executor.
//
//   Timer once(executor, 30s, [] { giveUp(); });             // or Timer(30s, fn) on current()
//   Timer poll = Timer::periodic(executor, 500ms, [this] { checkStatus(); });
//   poll.tick();        // periods elapsed so far (1 during the first callback)
//   poll.isActive();    // false once a one-shot has fired or after cancel()
//   poll.cancel();      // safe inside the callback, and the destructor cancels too
//
// A periodic timer fires at start + n * period for n = 1, 2, ... (no drift from callback
// time); on virtual time it skips no tick. When the loop was late by whole periods (real
// time only), tick() jumps so it always counts the periods elapsed since start.
// The callback runs in the zone the timer was started in. A Timer is move-only; moving it
// keeps the scheduled callback. Use it on its executor's thread; one cancelled or dropped
// after its executor has gone does nothing (a process-wide owner may outlive a test's loop).

#include <functional>
#include <memory>

#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::async {

class Timer {
 public:
  // An inactive timer.
  Timer() = default;
  Timer(Executor& executor, Duration delay, std::function<void()> fn);
  // On Executor::current().
  Timer(Duration delay, std::function<void()> fn);
  static Timer periodic(Executor& executor, Duration period, std::function<void()> fn);
  static Timer periodic(Duration period, std::function<void()> fn);

  ~Timer();
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void cancel();
  bool isActive() const;
  std::int64_t tick() const;

 private:
  struct State;
  static std::shared_ptr<State> start(Executor& executor, Duration delay, Duration period, std::function<void()> fn);
  static void schedule(const std::shared_ptr<State>& state);

  std::shared_ptr<State> _state;
};

}  // namespace korvel::toolkit::async
