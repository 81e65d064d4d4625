#pragma once

#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace korvel::runtime::testing {

// A bound for waits on real threads: a hang guard, never a timing check.
inline constexpr std::chrono::seconds kHangGuard{30};

// Called in a task on a runtime's thread: runs, without waiting, until the thread has run
// for `d` since its last wait for work (or the hang guard passes).
inline void runUntilAwakeFor(std::chrono::nanoseconds d) {
  const auto limit = std::chrono::steady_clock::now() + kHangGuard;
  while (Runtime::awakeFor() < d && std::chrono::steady_clock::now() < limit) {
  }
}

// What a coroutine spawned on a runtime answered, filled from whichever thread ends it.
template <class T>
class Outcome {
 public:
  bool ready() const {
    std::lock_guard lock(_shared->mutex);
    return _shared->value.has_value();
  }
  // The answer so far (nullopt while running). On a virtual clock, call after driving it.
  std::optional<T> value() const {
    std::lock_guard lock(_shared->mutex);
    return _shared->value;
  }
  // Real-time runtimes: blocks until the answer arrives (or the hang guard passes).
  std::optional<T> wait() const {
    std::unique_lock lock(_shared->mutex);
    _shared->cv.wait_for(lock, kHangGuard, [this] { return _shared->value.has_value(); });
    return _shared->value;
  }

 private:
  template <class U>
  friend Outcome<U> start(Runtime& rt, asio::awaitable<U> task);
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> value;
  };
  static asio::awaitable<void> run(std::shared_ptr<Shared> shared, asio::awaitable<T> task) {
    T value = co_await std::move(task);
    std::lock_guard lock(shared->mutex);
    shared->value.emplace(std::move(value));
    shared->cv.notify_all();
  }
  std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
};

// Spawns `task` on the runtime and answers a handle on its result.
template <class T>
Outcome<T> start(Runtime& rt, asio::awaitable<T> task) {
  Outcome<T> outcome;
  rt.spawn(Outcome<T>::run(outcome._shared, std::move(task)));
  return outcome;
}

}  // namespace korvel::runtime::testing
