#pragma once

#include "lib/time/clock.h"

#include <cstdint>
#include <functional>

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

  virtual ~Executor() = default;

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
};

}  // namespace korvel::toolkit::async
