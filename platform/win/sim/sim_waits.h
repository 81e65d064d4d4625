#pragma once

// SimWaits: how a thread blocks on the shared virtual clock, a facet of the SimHost. The
// simulated Windows calls that wait (a process wait with a time-out, a sleep) run on the
// runner's worker threads while the test's thread moves the clock:
//
//   // worker thread                                 // test thread
//   waits.waitUntil([&] { return ended; }, deadline);  waits.awaitParked(1);
//                                                      clock.advance(10s);
//
// While the clock advances, time does not move on past a wake-up until every thread that it
// woke has either blocked again in a wait or left: a worker that polls every 250 ms sees each
// poll at its own virtual instant. A thread that leaves for good (its call answered) counts
// as settled after a short real-time grace, or at once when it ends a WaitScope.
//
// ready() runs under the facet's lock; it may take other facets' locks, so those never call
// notifyAll() while holding theirs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "lib/time/virtual_clock.h"

namespace korvel::platform::win::sim {

class SimHost;

class SimWaits {
 public:
  explicit SimWaits(SimHost& host);
  ~SimWaits();
  SimWaits(const SimWaits&) = delete;
  SimWaits& operator=(const SimWaits&) = delete;

  // Blocks until ready() holds or the virtual clock reaches `deadline` (nullopt: none);
  // true when ready() held. Not for the thread that advances the clock.
  bool waitUntil(const std::function<bool()>& ready, std::optional<time::MonoTime> deadline);
  void sleepFor(time::Duration duration);
  // What a waiter may be waiting for has changed; every waiter looks again.
  void notifyAll();

  int parked() const;
  // Blocks in real time until at least `count` threads are parked; false after `limit`.
  bool awaitParked(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Marks the calling thread as settled when the scope ends (a worker's whole call).
  class WaitScope {
   public:
    explicit WaitScope(SimWaits& waits) : _waits(waits) {}
    ~WaitScope() { _waits.leave(std::this_thread::get_id()); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

   private:
    SimWaits& _waits;
  };

 private:
  struct Waiter {
    std::uint64_t seenGeneration = 0;
    bool deadlinePassed = false;
  };
  void leave(std::thread::id thread);
  // The clock's driver: holds time until every woken waiter has settled.
  bool settle();

  time::VirtualClock& _clock;
  time::VirtualClock::DriverId _driver = 0;
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::uint64_t _generation = 1;
  std::set<Waiter*> _waiters;
  // Threads that left a wait and have not yet blocked again or ended their scope.
  std::set<std::thread::id> _inFlight;
};

}  // namespace korvel::platform::win::sim
