#pragma once

// VirtualExecutor: the executor of tests, driven by the shared VirtualClock.
//
//   time::VirtualClock clock;
//   VirtualExecutor app(clock), runner(clock);   // several executors on one clock interleave
//   app.post(fn);                                 // deterministically (creation order per round)
//   app.postAfter(30s, fn);                       // a wake-up on the clock
//   app.runUntilIdle();      // runs all ready work without moving time (= clock.runUntilIdle())
//   app.advance(180s);       // moves virtual time, running every wake-up due on the way
//   app.advanceUntil([&] { return f.isReady(); }, 180s);   // stops as soon as done() holds
//   app.pumpIo(500ms);       // waits up to 500 ms of REAL time for a watched fd or a post
//                            // from another thread, then runs what is ready; virtual time stays
//   app.pumpUntil([&] { return done; }, 2s);   // pumpIo until done() or the real-time limit
//
// Ordering: posts run in posting order; delayed posts run at their deadline, equal
// deadlines in posting order (across every executor of the clock). The executor is one of
// the clock's drivers: each driver round runs the posts queued at the round's start and
// then a non-blocking poll of the watched fds (none when nothing is watched). Fd watches are level-triggered like the
// production loop: a callback that leaves the fd ready runs again next round, so watch
// "writable" only while there is something to write.
//
// The thread that makes the executor is its thread (the test's); post() alone is safe
// from other threads and wakes a pending pumpIo().

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::async {

class VirtualExecutor final : public Executor {
 public:
  explicit VirtualExecutor(time::VirtualClock& clock);
  ~VirtualExecutor() override;
  VirtualExecutor(const VirtualExecutor&) = delete;
  VirtualExecutor& operator=(const VirtualExecutor&) = delete;

  void post(std::function<void()> fn) override;
  TimerId postAfter(Duration delay, std::function<void()> fn) override;
  bool cancel(TimerId id) override;
  WatchId watchFd(int fd, FdEvents events, std::function<void(FdEvents)> fn) override;
  void unwatchFd(WatchId id) override;
  const time::Clock& clock() const override { return _clock; }
  bool isCurrentThread() const override { return std::this_thread::get_id() == _thread; }

  time::VirtualClock& virtualClock() { return _clock; }
  void runUntilIdle() { _clock.runUntilIdle(); }
  void advance(Duration d) { _clock.advance(d); }
  // Steps virtual time from wake-up to wake-up until done() or `limit`; answers done().
  bool advanceUntil(const std::function<bool()>& done, Duration limit) { return _clock.advanceUntil(done, limit); }

  // Waits up to `limit` of real time for I/O or a cross-thread post, without moving
  // virtual time, then runs everything ready; answers whether anything arrived.
  bool pumpIo(std::chrono::milliseconds limit);
  // Repeats pumpIo until done() holds or `limit` of real time has passed; answers done().
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // Delayed posts not yet run.
  std::size_t pendingTimers() const { return _timers.size(); }

 private:
  struct Watch {
    int fd;
    FdEvents events;
    std::shared_ptr<std::function<void(FdEvents)>> fn;
    Zone zone;
  };

  // The clock driver: one batch of posts, then the ready fds.
  bool drive();
  // Polls the watched fds (and the wake-up fd if asked) for up to timeoutMs and runs the
  // ready callbacks; answers whether anything was ready.
  bool pollFds(int timeoutMs, bool withWakeFd);
  void drainWakeFd();

  time::VirtualClock& _clock;
  std::thread::id _thread;
  time::VirtualClock::DriverId _driver;
  int _wakeFd = -1;  // eventfd written by cross-thread posts

  mutable std::mutex _queueMutex;
  std::deque<Work> _queue;
  bool _closing = false;

  TimerId _nextTimer = 1;
  std::map<TimerId, time::VirtualClock::WakeId> _timers;
  WatchId _nextWatch = 1;
  std::map<WatchId, Watch> _watches;
};

}  // namespace korvel::toolkit::async
