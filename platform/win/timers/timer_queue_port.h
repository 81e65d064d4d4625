#pragma once

// Timer queues with one-shot timers: a queue, timers on it that call back once after their
// delay, deleting a timer without waiting for it, and deleting the queue waiting for every
// callback that runs.
//
//   auto timers = makeSimTimerQueuePort(host);
//   auto queue = timers->createQueue();
//   auto timer = timers->createTimer(*queue.queue, 75s, [&] { onDeadline(); });
//   timers->deleteTimer(*queue.queue, timer.timer);     // pending: it never calls back
//   timers->deleteQueue(*queue.queue);                  // waits for a callback in progress
//   queue.queue.reset();
//
// A callback runs on a thread of the queue (on the sim, on the thread that advances the
// clock). Destroying a queue object drops its pending timers without waiting. Every member
// is safe from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

class TimerQueue {
 public:
  virtual ~TimerQueue() = default;
};

struct TimerQueueResult {
  std::unique_ptr<TimerQueue> queue;
  std::uint32_t error = 0;
};

struct TimerId {
  std::uint64_t value = 0;  // 0: none
};

struct TimerResult {
  TimerId timer;
  std::uint32_t error = 0;
};

class TimerQueuePort {
 public:
  virtual ~TimerQueuePort() = default;
  virtual TimerQueueResult createQueue() = 0;
  // One call of `callback` after `dueIn` (no period).
  virtual TimerResult createTimer(TimerQueue& queue, std::chrono::milliseconds dueIn,
                                  std::function<void()> callback) = 0;
  // Without waiting: a pending timer never calls back; one whose callback runs now answers
  // ioPending and lets it finish. 0 also for a timer already gone.
  virtual std::uint32_t deleteTimer(TimerQueue& queue, TimerId timer) = 0;
  // Drops every pending timer and waits for callbacks in progress; the queue takes no timer
  // after it. Refused (invalidParameter) from one of the queue's own callbacks.
  virtual std::uint32_t deleteQueue(TimerQueue& queue) = 0;
};

// On the host's virtual clock.
std::unique_ptr<TimerQueuePort> makeSimTimerQueuePort(sim::SimHost& host);
// Real time: one thread per queue (the Linux program's).
std::unique_ptr<TimerQueuePort> makeLinuxTimerQueuePort();

}  // namespace korvel::platform::win
