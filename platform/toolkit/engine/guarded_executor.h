#pragma once

// GuardedExecutor: the UI executor as the app sees it, with a gate the engine closes when
// it stops.
//
//   GuardedExecutor guard(uiExecutor);
//   guard.post(fn); guard.postAfter(5s, fn); guard.watchFd(fd, FdEvents::readable, fn);
//   guard.close();      // pending timers cancelled, fds unwatched, queued posts dropped;
//                       // every later post, timer or watch is refused
//
// Work runs with the guard as Executor::current(), so futures, timers and tasks the app
// starts from inside it land on the guard again: once closed, none of it runs. post() is
// safe from any thread (workers hand results back through it); after close() it never
// touches the wrapped executor again, so a late post from a worker is harmless even when the
// wrapped executor is gone. Everything else is called on the UI thread; clock() and
// isCurrentThread() ask the wrapped executor and need it alive.

#include <map>
#include <memory>
#include <mutex>

#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::engine {

class GuardedExecutor final : public async::Executor {
 public:
  explicit GuardedExecutor(async::Executor& inner);
  ~GuardedExecutor() override;
  GuardedExecutor(const GuardedExecutor&) = delete;
  GuardedExecutor& operator=(const GuardedExecutor&) = delete;

  void post(std::function<void()> fn) override;
  TimerId postAfter(time::Duration delay, std::function<void()> fn) override;
  bool cancel(TimerId id) override;
  WatchId watchFd(int fd, async::FdEvents events, std::function<void(async::FdEvents)> fn) override;
  void unwatchFd(WatchId id) override;
  const time::Clock& clock() const override { return _inner.clock(); }
  bool isCurrentThread() const override { return _inner.isCurrentThread(); }

  // Runs fn now, on the calling (UI) thread, as work of this executor (current executor and
  // the current zone), unless the guard is closed; answers whether it ran.
  bool runNow(const std::function<void()>& fn);

  // Closes the gate (UI thread). Idempotent.
  void close();
  bool isOpen() const;

  // Delayed posts and fd watches still pending.
  std::size_t pendingTimers() const;
  std::size_t activeWatches() const;

 private:
  struct Gate;

  async::Executor& _inner;
  std::shared_ptr<Gate> _gate;
  TimerId _nextTimer = 1;
  std::map<TimerId, async::Executor::TimerId> _timers;  // ours -> the wrapped executor's
  WatchId _nextWatch = 1;
  std::map<WatchId, async::Executor::WatchId> _watches;
};

}  // namespace korvel::toolkit::engine
