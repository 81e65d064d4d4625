#pragma once

// Engines and start functions for the state-table tests: an engine that counts its stops,
// and a gate a start function blocks on until the test opens it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace korvel::core::lifecycle::testing {

struct FakeEngine {
  std::atomic<int> stops{0};
  void Stop() { stops.fetch_add(1); }
};

// One-shot gate: open() lets every waiter through; entered() tells that a waiter arrived.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(_mu);
    _entered = true;
    _cv.notify_all();
    _cv.wait(lock, [&] { return _open; });
  }
  void open() {
    std::lock_guard lock(_mu);
    _open = true;
    _cv.notify_all();
  }
  // Blocks until a waiter has arrived.
  void awaitEntered() {
    std::unique_lock lock(_mu);
    _cv.wait(lock, [&] { return _entered; });
  }

 private:
  std::mutex _mu;
  std::condition_variable _cv;
  bool _open = false;
  bool _entered = false;
};

// A short pause for checks that something has NOT happened yet.
inline void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace korvel::core::lifecycle::testing
