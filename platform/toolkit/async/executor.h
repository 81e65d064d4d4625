#pragma once

#include "lib/time/clock.h"
#include "platform/toolkit/async/zone.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace korvel::toolkit::async {

using time::Duration;
using time::MonoTime;

// What a watched file descriptor is waited for, and what it turned out to be.
enum class FdEvents : std::uint8_t {
  none = 0,
  readable = 1,
  writable = 2,
  error = 4,
};
constexpr FdEvents operator|(FdEvents a, FdEvents b) {
  return static_cast<FdEvents>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr FdEvents operator&(FdEvents a, FdEvents b) {
  return static_cast<FdEvents>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool any(FdEvents e) { return e != FdEvents::none; }

// Executor API in short:
//   post(fn) / postAfter(d, fn) -> TimerId / cancel(id)     queue work; any thread for post
//   postInZone(zone, fn)                                      post, running fn inside `zone`
//   watchFd(fd, events, fn) -> WatchId / unwatchFd(id)        level-triggered fd readiness
//   Executor::current()        the executor running the calling work, else this thread's
//                              default executor (the first one made on the thread), else null
//   Executor::Scope s(exec);   makes exec current for a block (tests starting work on a
//                              second executor of the same thread)
// Implementations: VirtualExecutor (virtual_executor.h, tests), QtExecutor (qt_executor.h).
//
// An exception escaping posted work, a timer or an fd callback goes to the unhandled-error
// handler (unhandled_error.h); it never unwinds into the event loop.
//
// The app's one event loop. Every channel handler, every app task and every timer
// callback runs on the executor's thread, one at a time, so app state needs no locks.
//
// post() is safe from any thread (worker threads use it to hand results back); everything
// else is called on the executor's thread. Work posted from a task inherits that task's
// zone (see zone.h). Production runs on the Qt event loop; tests run on VirtualExecutor,
// which moves only when the shared virtual clock is advanced.
class Executor {
 public:
  using TimerId = std::uint64_t;
  using WatchId = std::uint64_t;

  Executor();
  virtual ~Executor() = default;
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Posting from another thread that stays safe after the executor has gone: post answers
  // false once the executor's destruction has begun, instead of reaching freed memory.
  // Worker threads hand their results back through it, since a test's executor may go
  // while a worker still runs.
  class Remote {
   public:
    bool post(std::function<void()> fn);
    bool postInZone(const Zone& zone, std::function<void()> fn);
    // Cancels a delayed post on the executor's own thread; false once the executor is going
    // (a timer dropped after its executor has nothing left to cancel).
    bool cancel(TimerId id);

   private:
    friend class Executor;
    // Held while the target takes the work, so that the target cannot finish its
    // destruction meanwhile. Recursive: a target that is closing drops the work at once,
    // and dropping it may end a coroutine whose own futures post to this same remote.
    std::recursive_mutex _mutex;
    Executor* _target = nullptr;
  };
  std::shared_ptr<Remote> remote() const { return _remote; }

  // Runs fn soon, after everything posted before it.
  virtual void post(std::function<void()> fn) = 0;
  // Runs fn once `delay` has passed on the executor's clock; equal deadlines run in the
  // order they were posted.
  virtual TimerId postAfter(Duration delay, std::function<void()> fn) = 0;
  // True when the delayed call had not run yet and now never will.
  virtual bool cancel(TimerId id) = 0;

  // Calls fn on the executor's thread whenever fd is ready for any of `events`, until
  // unwatched. Used by the HTTP adapter and app-side sockets.
  virtual WatchId watchFd(int fd, FdEvents events, std::function<void(FdEvents)> fn) = 0;
  virtual void unwatchFd(WatchId id) = 0;

  virtual const time::Clock& clock() const = 0;
  // True on the executor's own thread.
  virtual bool isCurrentThread() const = 0;

  MonoTime now() const { return clock().now(); }

  // Posts fn to run inside `zone` instead of the caller's zone (Future continuations
  // resume in the zone of whoever waited).
  void postInZone(const Zone& zone, std::function<void()> fn) {
    zone.run([&] { post(std::move(fn)); });
  }

  // The executor running the calling work; outside any work, the calling thread's default
  // executor; nullptr when the thread has neither.
  static Executor* current();

  // Makes `executor` current on this thread for the scope's lifetime.
  class Scope {
   public:
    explicit Scope(Executor& executor);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Executor* _previous;
  };

 protected:
  // Work as queued: the function and the zone it was posted from.
  struct Work {
    std::function<void()> fn;
    Zone zone;
  };
  static Work capture(std::function<void()> fn) { return Work{std::move(fn), Zone::current()}; }

  // Runs fn with this executor current and inside `zone`; an exception escaping fn goes
  // to the unhandled-error handler with `where`.
  void execute(const Zone& zone, const std::function<void()>& fn, const char* where = "posted work");
  void execute(const Work& work) { execute(work.zone, work.fn); }

  // The first executor made on a thread becomes its default; implementations call these
  // from their constructor and destructor.
  void claimThreadDefault();
  void releaseThreadDefault();
  // Turns away what other threads post through remote() from now on (waiting for a post
  // in progress); implementations call it first in their destructor.
  void closeRemote();

 private:
  std::shared_ptr<Remote> _remote;
};

}  // namespace korvel::toolkit::async
