#pragma once

#include "lib/runtime/result.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace korvel::platform::wintun {

// Something a thread can wait on: a pollable descriptor that reads as ready while the
// handle is signalled (a session's read-wait event, an Event).
struct WaitHandle {
  int fd = -1;
};

// A manual-reset event in the manner of the target platform's event objects, on a Linux
// eventfd: set() signals it until reset(); every waiter sees it while it is set. The pump
// of the adapter waits on one of these (its stop event) together with the session's
// read-wait event. Thread-safe.
class Event {
 public:
  // A new event, not signalled unless asked.
  static runtime::Result<std::shared_ptr<Event>> create(bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  runtime::Error set();
  void reset();
  bool isSet() const;
  WaitHandle handle() const { return {_fd}; }

  struct PrivateTag {};
  Event(PrivateTag, int fd) : _fd(fd) {}

 private:
  int _fd;
  mutable std::mutex _mutex;
  bool _set = false;
};

// Waits until one of `handles` is signalled or `timeout` has passed (real time: this is
// the blocking wait of a pump thread, never of a coroutine). Answers the index of a
// signalled handle (the first one when several are), nothing on time-out, or the failure
// when a handle is not valid (invalid handle) or the wait itself failed.
runtime::Result<std::optional<std::size_t>> waitAny(std::span<const WaitHandle> handles,
                                                    std::chrono::milliseconds timeout);

}  // namespace korvel::platform::wintun
