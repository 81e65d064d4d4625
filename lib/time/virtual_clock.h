#pragma once

#include "lib/time/clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace korvel::time {

// A clock that moves only when a test tells it to. One VirtualClock is shared by every
// time consumer in a test (the app's executor, the Windows sim host, the core's timers),
// so a single advance() drives them all in one deterministic order.
//
// Two things hang on the clock:
//  - wake-ups: callbacks due at a monotonic instant. advance() steps time to each due
//    wake-up in deadline order (equal deadlines in the order they were scheduled) and runs
//    it, so a 180 s bound costs microseconds;
//  - drivers: work queues (an executor's ready queue, a single-threaded io_context) that
//    advance() runs until none of them has anything left before it moves time again.
//
// Reading the time and scheduling are safe from any thread; advance() and the callbacks it
// runs belong to the thread that calls advance().
class VirtualClock final : public Clock {
 public:
  using WakeId = std::uint64_t;
  using DriverId = std::uint64_t;
  // A driver runs whatever is ready now and says whether it ran anything.
  using Driver = std::function<bool()>;

  // Monotonic time starts at one hour past the steady epoch (so "zero" never means a real
  // instant); wall time starts at 2026-01-01T00:00:00Z unless given.
  explicit VirtualClock(WallTime wallStart = defaultWallStart());
  ~VirtualClock() override;

  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  static WallTime defaultWallStart();

  MonoTime now() const override;
  WallTime wallNow() const override;
  VirtualClock* asVirtual() override { return this; }

  // Moves the wall clock alone (a user changing the system time); monotonic time stays.
  void setWallTime(WallTime t);

  // Schedules fn at `at` (an instant already past runs at the next advance or runUntilIdle).
  WakeId scheduleAt(MonoTime at, std::function<void()> fn);
  WakeId scheduleAfter(Duration d, std::function<void()> fn) { return scheduleAt(now() + d, std::move(fn)); }
  // True when the wake-up was still pending.
  bool cancel(WakeId id);
  std::optional<MonoTime> nextWake() const;
  std::size_t pendingWakes() const;

  DriverId addDriver(Driver driver);
  void removeDriver(DriverId id);

  // Runs drivers and the wake-ups already due, without moving time.
  void runUntilIdle();
  // Moves time forward by d, stopping at every wake-up on the way.
  void advance(Duration d);
  void advanceTo(MonoTime target);
  // Steps from wake-up to wake-up until done() holds or `limit` has passed; answers done().
  bool advanceUntil(const std::function<bool()>& done, Duration limit);

 private:
  struct Wake {
    WakeId id;
    std::function<void()> fn;
  };
  using WakeKey = std::pair<MonoTime, WakeId>;

  bool runDriversOnce();
  void drainDrivers();
  // Pops the earliest wake-up due at or before `limit`, moving time to it.
  std::optional<std::function<void()>> popDueWake(MonoTime limit);

  mutable std::mutex _mutex;
  MonoTime _now;
  WallTime _wallAtStart;
  MonoTime _monoAtStart;
  WakeId _nextWakeId = 1;
  DriverId _nextDriverId = 1;
  std::map<WakeKey, std::function<void()>> _wakes;
  std::map<WakeId, MonoTime> _wakeIndex;
  std::vector<std::pair<DriverId, Driver>> _drivers;
};

}  // namespace korvel::time
