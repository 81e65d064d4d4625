#pragma once

// TimerQueueCore: the bookkeeping both timer queues share: which timers are pending, which
// callbacks run now, and the waiting of a queue's deletion. What makes a timer fire (the
// virtual clock, a thread) calls fire().

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win/timers/timer_queue_port.h"

namespace korvel::platform::win::detail {

class TimerQueueCore : public TimerQueue {
 public:
  // A new pending timer's id.
  std::uint64_t add(std::function<void()> callback);
  // Runs the timer's callback unless it was deleted; a fired timer is gone.
  void fire(std::uint64_t id);
  // Answers whether the timer was pending (false: running now or gone); sets `running`.
  bool remove(std::uint64_t id, bool& running);
  // Drops every pending timer, then waits for running callbacks; false when called from one.
  bool closeAndWait();
  bool closed() const;

 private:
  mutable std::mutex _mutex;
  std::condition_variable _idle;
  std::uint64_t _next = 1;
  bool _closed = false;
  std::map<std::uint64_t, std::function<void()>> _pending;
  std::map<std::uint64_t, std::thread::id> _running;
};

}  // namespace korvel::platform::win::detail
