#pragma once

// QtExecutor: the production executor, on the Qt event loop of the thread that makes it
// (the UI thread; a QCoreApplication/QGuiApplication must exist there).
//
//   QtExecutor executor;                 // SystemClock; becomes the thread's default executor
//   executor.post(fn);                   // thread-safe: a queued call to the loop's thread
//   executor.postAfter(250ms, fn);       // a precise single-shot QTimer (rounded up to ms;
//                                        // re-armed in steps past its int range)
//   executor.watchFd(fd, FdEvents::readable, fn);   // QSocketNotifier, level-triggered
//
// Posts run in posting order; delayed posts with equal deadlines run in posting order (Qt
// keeps its timer list stable). Timers run on the event loop's own real-time timers; the
// injected clock is what now() reads, so it should be a real clock (SystemClock).
// Destroying the executor drops whatever is still queued.

#include <memory>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::async {

class QtExecutor final : public Executor {
 public:
  QtExecutor();
  explicit QtExecutor(const time::Clock& clock);
  ~QtExecutor() override;
  QtExecutor(const QtExecutor&) = delete;
  QtExecutor& operator=(const QtExecutor&) = delete;

  void post(std::function<void()> fn) override;
  TimerId postAfter(Duration delay, std::function<void()> fn) override;
  bool cancel(TimerId id) override;
  WatchId watchFd(int fd, FdEvents events, std::function<void(FdEvents)> fn) override;
  void unwatchFd(WatchId id) override;
  const time::Clock& clock() const override { return _clock; }
  bool isCurrentThread() const override;

 private:
  struct Impl;
  const time::Clock& _clock;
  std::unique_ptr<Impl> _impl;
};

}  // namespace korvel::toolkit::async
