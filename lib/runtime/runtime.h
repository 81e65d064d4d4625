#pragma once

#include "lib/runtime/wake_service.h"
#include "lib/time/clock.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel::runtime {

// Where the core's coroutines run, bound to one clock.
//  - Real clock: an io_context run by a small pool of threads; timers are Asio timers.
//  - VirtualClock: a single-threaded io_context registered as a driver of the clock, so the
//    clock's advance() runs every coroutine that is ready before it moves time, and timers
//    are wake-ups of the clock. Nothing runs until the test calls advance()/runUntilIdle().
//
// The runtime outlives the tasks, tokens and timers made on it in normal use: cancel tasks
// and join their groups before destroying it. Destroying it stops the pool, and coroutines
// still parked on it are destroyed with its context.
class Runtime {
 public:
  struct Options {
    // Threads of the pool on a real clock (at least 1). A virtual clock always uses one
    // context run by the thread that advances the clock.
    std::size_t threads = 4;
    // Called with an exception that escaped a spawned coroutine or a posted function;
    // by default it is written to standard error.
    std::function<void(std::exception_ptr)> onUncaught;
    // Real clock, one thread: what a task hands to another on the runtime's thread runs
    // from the runtime's own queue (detail::RunQueue) instead of one turn of the event loop
    // each. Ignored with more threads.
    bool queueHandOvers = false;
  };

  explicit Runtime(time::Clock& clock);
  Runtime(time::Clock& clock, Options options);
  ~Runtime();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  time::Clock& clock() const { return _clock; }
  time::MonoTime now() const { return _clock.now(); }
  bool isVirtual() const { return _virtual != nullptr; }
  // The virtual clock that drives this runtime, or nullptr on real time.
  time::VirtualClock* virtualClock() const { return _virtual; }

  asio::io_context& context() { return _context; }
  asio::any_io_executor executor() { return _executor; }
  // True on one of this runtime's threads (virtual: inside the clock's driving of it).
  bool runningInThisThread() const {
    return const_cast<asio::io_context&>(_context).get_executor().running_in_this_thread();
  }

  // Called from a task on a runtime's thread: whether other hand-overs wait behind it in
  // the runtime's own queue (Options::queueHandOvers), work the thread turns to next.
  // False on any other thread.
  static bool moreWorkQueued();
  // Called on a runtime's thread: how long it has run since it last waited for work (a
  // thread that has not waited for a while is the limit of what it serves). Zero on any
  // other thread and under virtual time.
  static std::chrono::nanoseconds awakeFor();

  // Runs fn on the runtime (never inline).
  void post(std::function<void()> fn);
  // Starts a detached coroutine on the runtime; an exception escaping it goes to onUncaught.
  void spawn(asio::awaitable<void> task);

  // Wake-ups on the runtime's clock (see WakeService); fn runs on a pool thread on real
  // time and on the thread that advances a virtual clock.
  using WakeId = detail::WakeService::WakeId;
  WakeId scheduleAt(time::MonoTime at, std::function<void()> fn) { return _wakes->scheduleAt(at, std::move(fn)); }
  bool cancelWake(WakeId id) { return _wakes->cancel(id); }
  const std::shared_ptr<detail::WakeService>& wakeService() const { return _wakes; }

  void reportUncaught(std::exception_ptr error) const;

 private:
  time::Clock& _clock;
  time::VirtualClock* _virtual;
  Options _options;
  // Declared before the context: the context's destruction (which destroys parked
  // coroutines, and with them tokens that cancel wake-ups) runs while it still exists.
  std::shared_ptr<detail::WakeService> _wakes;
  asio::io_context _context;
  asio::any_io_executor _executor;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> _work;
  std::vector<std::thread> _threads;
  std::uint64_t _driver = 0;
};

// Runs a coroutine on the runtime and blocks the calling thread until it ends, answering its
// value or rethrowing its exception. For threads outside the runtime (the core's C entry
// points): calling it on one of the runtime's own threads would stall the pool, so it throws
// std::logic_error there. On a virtual clock another thread must drive the clock meanwhile.
template <class T>
T runBlocking(Runtime& rt, asio::awaitable<T> task) {
  if (rt.runningInThisThread()) throw std::logic_error("runBlocking called on a runtime thread");
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  asio::co_spawn(rt.executor(), std::move(task), [promise](std::exception_ptr error, T value) {
    if (error) {
      promise->set_exception(error);
    } else {
      promise->set_value(std::move(value));
    }
  });
  return future.get();
}

void runBlocking(Runtime& rt, asio::awaitable<void> task);

}  // namespace korvel::runtime
