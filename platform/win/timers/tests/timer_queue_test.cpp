/*
 * Exercises the timer queue port twice: on the virtual clock, where a test moves time by hand and
 * callbacks run inside advance(), and on the Linux queue, where real delays and a second thread
 * are involved. The simulated tests share a fixture and record callbacks by name in one vector.
 * The Linux tests use promises to learn how far a callback has come.
 */
#include "platform/win/timers/timer_queue_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

using namespace std::chrono_literals;

// The order of the members matters: each initializer uses the ones above it, and destruction runs
// backwards, so the queue can still cancel its wake-ups on a living clock.
class SimTimerQueueTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  sim::SimHost host{clock};
  std::unique_ptr<TimerQueuePort> timers = makeSimTimerQueuePort(host);
  std::unique_ptr<TimerQueue> queue = timers->createQueue().queue;
  std::vector<std::string> fired;
};

TEST_F(SimTimerQueueTest, AOneShotTimerCallsBackOnceAtItsVirtualTime) {
  timers->createTimer(*queue, 75000ms, [this] { fired.push_back("deadline"); });
  // One millisecond short of the 75000 ms delay; the next step lands exactly on it, and the 300 s
  // after that would expose a repeating timer.
  clock.advance(74999ms);
  EXPECT_TRUE(fired.empty());
  clock.advance(1ms);
  EXPECT_EQ(fired, std::vector<std::string>{"deadline"});
  clock.advance(300s);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SimTimerQueueTest, ADeletedTimerNeverCallsBackAndDeletingItTwiceIsFine) {
  const auto timer = timers->createTimer(*queue, 5s, [this] { fired.push_back("old"); }).timer;
  timers->createTimer(*queue, 8s, [this] { fired.push_back("new"); });
  EXPECT_EQ(timers->deleteTimer(*queue, timer), 0u);
  // The id is by now neither pending nor running, which counts as success.
  EXPECT_EQ(timers->deleteTimer(*queue, timer), 0u);
  clock.advance(10s);
  EXPECT_EQ(fired, std::vector<std::string>{"new"});
}

TEST_F(SimTimerQueueTest, ACallbackDeletingItsOwnTimerIsToldItRunsAndCannotDeleteItsQueue) {
  TimerId self;
  std::uint32_t ownDelete = 0;
  std::uint32_t queueDelete = 0;
  // self gets its value only after createTimer returns. The callback still sees it, because
  // nothing fires before the clock advances.
  self = timers->createTimer(*queue, 1s, [&] {
    ownDelete = timers->deleteTimer(*queue, self);
    queueDelete = timers->deleteQueue(*queue);
  }).timer;
  clock.advance(1s);
  EXPECT_EQ(ownDelete, code(Win32Error::ioPending));
  EXPECT_EQ(queueDelete, code(Win32Error::invalidParameter));
}

TEST_F(SimTimerQueueTest, ADeletedQueueDropsItsPendingTimersAndTakesNoMore) {
  timers->createTimer(*queue, 1s, [this] { fired.push_back("late"); });
  EXPECT_EQ(timers->deleteQueue(*queue), 0u);
  EXPECT_EQ(timers->createTimer(*queue, 1s, [this] { fired.push_back("after"); }).error,
            code(Win32Error::invalidParameter));
  // The deleted queue object had to live until here, since the createTimer call above still refers
  // to it.
  queue.reset();
  clock.advance(5s);
  EXPECT_TRUE(fired.empty());
}

TEST(LinuxTimerQueueTest, TimersFireInTimeOrderOnTheQueuesThread) {
  auto timers = makeLinuxTimerQueuePort();
  auto queue = timers->createQueue().queue;
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> onOtherThread{true};
  // The later timer is created first, so the order {1, 2} can come only from the due times, not
  // from the order of creation.
  timers->createTimer(*queue, 60ms, [&] {
    std::lock_guard lock(mutex);
    order.push_back(2);
    done.set_value();
  });
  timers->createTimer(*queue, 10ms, [&] {
    std::lock_guard lock(mutex);
    order.push_back(1);
    onOtherThread = std::this_thread::get_id() != caller;
  });
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  // done is set while the callback still holds the mutex, so this also waits for that callback to
  // let go of it.
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onOtherThread);
}

TEST(LinuxTimerQueueTest, DeletingTheQueueWaitsForTheCallbackInProgress) {
  auto timers = makeLinuxTimerQueuePort();
  auto queue = timers->createQueue().queue;
  std::promise<void> entered;
  std::promise<void> release;
  std::atomic<bool> finished{false};
  timers->createTimer(*queue, 1ms, [&] {
    entered.set_value();
    release.get_future().wait();
    finished = true;
  });
  entered.get_future().wait();
  // std::launch::async is needed: a deferred call would make wait_for answer deferred, not
  // timeout.
  auto deletion = std::async(std::launch::async, [&] { return timers->deleteQueue(*queue); });
  EXPECT_EQ(deletion.wait_for(100ms), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(deletion.get(), 0u);
  // The callback sets finished after its release, so a deletion that returned early could find it
  // still false.
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace korvel::platform::win
