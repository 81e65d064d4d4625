/*
 * Checks two ways to wake tasks: a signal that keeps at most one pending post, which one wait uses
 * up, and a broadcast whose generation grows with each notify and releases every waiter that holds
 * an older one. The fixture tests step through this on a virtual clock. The threaded tests set
 * plain threads against tasks on a four-thread runtime and compare final counts. There the shared
 * state is changed under a mutex first and signalled afterwards, and a woken task checks the state
 * again before it waits once more.
 */
#include "lib/runtime/broadcast.h"
#include "lib/runtime/wake_signal.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/task_group.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::runtime {
namespace {

using std::chrono::seconds;

class SignalTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
};

// Counts the waits that a post ended. The loop stops at the first wait that answers an error,
// which the test brings about by cancelling the token.
asio::awaitable<int> countWakes(WakeSignal signal, CancelToken token) {
  int wakes = 0;
  while (!(co_await signal.wait(token))) ++wakes;
  co_return wakes;
}

TEST_F(SignalTest, WakeSignalHoldsOnePostAndAWaitConsumesIt) {
  WakeSignal signal;
  EXPECT_TRUE(signal.post());
  EXPECT_FALSE(signal.post());  // already pending: posts coalesce, never wait
  EXPECT_TRUE(signal.tryConsume());
  EXPECT_FALSE(signal.tryConsume());

  signal.post();
  signal.post();
  signal.post();  // nobody waiting: one pending post
  auto [token, cancel] = CancelToken().withCancel();
  auto counted = testing::start(rt, countWakes(signal, token));
  // Lets the task use up the pending post and wait again, so that the next post meets a waiter.
  clock.runUntilIdle();
  signal.post();  // handed straight to the waiting worker
  clock.runUntilIdle();
  cancel();
  clock.runUntilIdle();
  ASSERT_TRUE(counted.ready());
  // The three posts before the task started count as one wake and the post during its wait as
  // another: 1 + 1 = 2.
  EXPECT_EQ(*counted.value(), 2);
  EXPECT_FALSE(signal.pending());
}

TEST_F(SignalTest, BroadcastWakesEveryWaiterAndAnsweredChangeIsNeverMissed) {
  Broadcast changed;
  const std::uint64_t seen = changed.generation();
  auto first = testing::start(rt, changed.waitChange(seen));
  auto second = testing::start(rt, changed.waitChange(seen));
  clock.runUntilIdle();
  EXPECT_FALSE(first.ready());
  changed.notify();
  clock.runUntilIdle();
  ASSERT_TRUE(first.ready() && second.ready());
  // The first dereference opens the optional of the outcome, the second the answer of waitChange,
  // which holds a generation or an error.
  EXPECT_EQ(**first.value(), seen + 1);
  EXPECT_EQ(**second.value(), seen + 1);

  // A change between reading the generation and waiting returns at once.
  auto late = testing::start(rt, changed.waitChange(seen));
  clock.runUntilIdle();
  ASSERT_TRUE(late.ready());
  EXPECT_EQ(**late.value(), seen + 1);
}

TEST_F(SignalTest, BroadcastWaitEndsAtItsDeadlineOrWithItsToken) {
  Broadcast changed;
  auto [token, cancel] = CancelToken().withCancel();
  // Both waits pass 0, the generation of a broadcast not yet notified, so neither returns at once.
  // Only this one has a deadline; the other depends on the token alone and outlives the three
  // seconds.
  auto timed = testing::start(rt, changed.waitChangeUntil(0, rt, clock.now() + seconds(3), token));
  auto cancelled = testing::start(rt, changed.waitChange(0, token));
  clock.advance(seconds(3));
  ASSERT_TRUE(timed.ready());
  EXPECT_EQ(timed.value()->error().kind(), ErrorKind::deadlineExceeded);
  EXPECT_FALSE(cancelled.ready());
  cancel();
  clock.runUntilIdle();
  ASSERT_TRUE(cancelled.ready());
  EXPECT_EQ(cancelled.value()->error().kind(), ErrorKind::cancelled);
}

// Waiters follow a counter guarded by a mutex, re-checking after every change, while many
// threads raise it: each waiter must see the final value.
struct Counter {
  std::mutex mutex;
  int value = 0;
  Broadcast changed;
};

// Waits until the counter reaches the target, checking the value again after each change. It
// answers success, or the error that ended a wait.
asio::awaitable<Error> waitForCount(std::shared_ptr<Counter> counter, int target) {
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(counter->mutex);
      if (counter->value >= target) co_return Error();
      // Read under the same lock as the value and before waiting. If the count goes from 1999 to
      // 2000 right after the unlock, the notify that follows moves the generation past `seen` and
      // the wait returns at once.
      seen = counter->changed.generation();
    }
    auto next = co_await counter->changed.waitChange(seen);
    if (!next) co_return next.error();
  }
}

TEST(SignalThreads, BroadcastUnderContentionWakesEveryWaiterForTheLastChange) {
  Runtime rt(time::SystemClock::instance(), {.threads = 4});
  auto counter = std::make_shared<Counter>();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  TaskGroup waiters(rt, CancelToken());
  for (int i = 0; i < 64; ++i) waiters.spawn(waitForCount(counter, kThreads * kPerThread));
  std::vector<std::thread> raisers;
  for (int t = 0; t < kThreads; ++t) {
    raisers.emplace_back([counter] {
      for (int i = 0; i < kPerThread; ++i) {
        {
          std::lock_guard lock(counter->mutex);
          ++counter->value;
        }
        // Must follow the increment: a waiter that saw too low a value then still has a notify
        // ahead of it. Done outside the lock, it can wake a waiter that already saw the new value,
        // which merely checks again.
        counter->changed.notify();
      }
    });
  }
  for (auto& t : raisers) t.join();
  EXPECT_TRUE(waiters.joinBlocking().ok());
  // Each notify adds exactly one to the generation, also when threads collide: 4 * 500 = 2000.
  EXPECT_EQ(counter->changed.generation(), static_cast<std::uint64_t>(kThreads * kPerThread));
}

// Producers on many threads add work and post; one worker drains and waits. A lost wake-up
// would leave work behind and the worker asleep.
struct WorkQueue {
  std::mutex mutex;
  int queued = 0;
  int done = 0;
  WakeSignal wake;
};

asio::awaitable<Error> worker(std::shared_ptr<WorkQueue> queue, int total) {
  for (;;) {
    {
      std::lock_guard lock(queue->mutex);
      // Takes the whole backlog in one step, so a single wake is enough for many coalesced posts.
      queue->done += std::exchange(queue->queued, 0);
      if (queue->done == total) co_return Error();
    }
    // An item added after the drain above leaves its post pending, and this wait then returns at
    // once instead of sleeping on it.
    if (Error err = co_await queue->wake.wait()) co_return err;
  }
}

TEST(SignalThreads, WakeSignalNeverLosesAWakeUpUnderContention) {
  Runtime rt(time::SystemClock::instance(), {.threads = 4});
  auto queue = std::make_shared<WorkQueue>();
  constexpr int kThreads = 6;
  constexpr int kPerThread = 2000;
  TaskGroup group(rt, CancelToken());
  group.spawn(worker(queue, kThreads * kPerThread));
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([queue] {
      for (int i = 0; i < kPerThread; ++i) {
        {
          std::lock_guard lock(queue->mutex);
          ++queue->queued;
        }
        queue->wake.post();
      }
    });
  }
  for (auto& t : producers) t.join();
  EXPECT_TRUE(group.joinBlocking().ok());
  // Read without the lock: the producers and the worker have all ended by now.
  EXPECT_EQ(queue->done, kThreads * kPerThread);
}

}  // namespace
}  // namespace korvel::runtime
