/*
 * Exercises VirtualClock on a single thread: callbacks record what ran and when, and the test then
 * compares the record with the expected order. The cases cover wake-up order, the time a callback
 * sees, cancellation, drivers that run between wake-ups, and the wall clock moving apart from the
 * monotonic one. Each test builds its own clock.
 */
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace korvel::time {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(VirtualClock, WakeUpsRunInDeadlineOrderAndEqualDeadlinesInScheduleOrder) {
  VirtualClock clock;
  std::vector<std::string> order;
  const MonoTime start = clock.now();
  clock.scheduleAfter(milliseconds(30), [&] { order.push_back("c@30"); });
  clock.scheduleAfter(milliseconds(10), [&] { order.push_back("a@10"); });
  clock.scheduleAfter(milliseconds(10), [&] { order.push_back("b@10"); });
  clock.scheduleAfter(milliseconds(50), [&] { order.push_back("late"); });

  // The target is inclusive, so the wake-up due at exactly 30 ms runs, and the one at 50 ms stays
  // pending.
  clock.advance(milliseconds(30));

  EXPECT_EQ(order, (std::vector<std::string>{"a@10", "b@10", "c@30"}));
  EXPECT_EQ(clock.now(), start + milliseconds(30));
  EXPECT_EQ(clock.pendingWakes(), 1u);
}

TEST(VirtualClock, TimeStandsAtEachWakeUpWhileItRuns) {
  VirtualClock clock;
  const MonoTime start = clock.now();
  std::vector<Duration> seen;
  // The callback must see its own deadline, 4 s, and not the 180 s that advance is heading for.
  clock.scheduleAfter(seconds(4), [&] { seen.push_back(clock.now() - start); });
  clock.scheduleAfter(seconds(18), [&] { seen.push_back(clock.now() - start); });
  clock.advance(seconds(180));
  EXPECT_EQ(seen, (std::vector<Duration>{seconds(4), seconds(18)}));
  EXPECT_EQ(clock.now() - start, seconds(180));
}

TEST(VirtualClock, WakeUpScheduledByAWakeUpInsideTheWindowRuns) {
  VirtualClock clock;
  int ticks = 0;
  // The callback captures tick by reference to schedule it again, so tick must stay alive while
  // the clock advances. The tenth run, at 10 s, schedules one for 11 s, which lies past the target
  // and stays pending.
  std::function<void()> tick = [&] {
    ++ticks;
    clock.scheduleAfter(seconds(1), tick);
  };
  clock.scheduleAfter(seconds(1), tick);
  clock.advance(seconds(10));
  EXPECT_EQ(ticks, 10);
}

TEST(VirtualClock, CancelledWakeUpNeverRuns) {
  VirtualClock clock;
  bool ran = false;
  auto id = clock.scheduleAfter(seconds(1), [&] { ran = true; });
  EXPECT_TRUE(clock.cancel(id));
  // The first cancel removed the id, so the second finds nothing to cancel.
  EXPECT_FALSE(clock.cancel(id));
  clock.advance(seconds(2));
  EXPECT_FALSE(ran);
}

TEST(VirtualClock, DriversRunToQuiescenceBeforeTimeMoves) {
  VirtualClock clock;
  std::deque<std::function<void()>> ready;
  std::vector<std::string> order;
  auto id = clock.addDriver([&] {
    if (ready.empty()) return false;
    // The work is taken off the queue before it runs, because it may push more work onto the same
    // queue.
    auto fn = std::move(ready.front());
    ready.pop_front();
    fn();
    return true;
  });
  // A wake-up that hands work to the driver; the work posts more work at the same instant.
  clock.scheduleAfter(seconds(1), [&] {
    ready.push_back([&] {
      order.push_back("first");
      ready.push_back([&] { order.push_back("second"); });
    });
  });
  clock.scheduleAfter(seconds(1), [&] { order.push_back("next wake"); });
  clock.advance(seconds(1));
  // Both wake-ups share a deadline, yet the second waits until the driver has emptied its queue,
  // including the work added by the first piece of work.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "next wake"}));
  clock.removeDriver(id);
}

TEST(VirtualClock, WallTimeFollowsMonotonicTimeAndCanJumpAlone) {
  VirtualClock clock;
  const WallTime wall = clock.wallNow();
  const MonoTime mono = clock.now();
  clock.advance(seconds(5));
  EXPECT_EQ(clock.wallNow(), wall + seconds(5));
  // Sets the wall clock back by a day; the monotonic reading must not follow.
  clock.setWallTime(wall - std::chrono::hours(24));
  EXPECT_EQ(clock.now(), mono + seconds(5));
  EXPECT_EQ(clock.wallNow(), wall - std::chrono::hours(24));
}

TEST(VirtualClock, AdvanceUntilStopsAtTheWakeUpThatSatisfiesTheCondition) {
  VirtualClock clock;
  const MonoTime start = clock.now();
  bool done = false;
  clock.scheduleAfter(seconds(7), [&] { done = true; });
  EXPECT_TRUE(clock.advanceUntil([&] { return done; }, seconds(60)));
  EXPECT_EQ(clock.now() - start, seconds(7));
  // No wake-up is left, so time goes straight to the limit: 7 s plus 3 s is the 10 s checked
  // below.
  EXPECT_FALSE(clock.advanceUntil([] { return false; }, seconds(3)));
  EXPECT_EQ(clock.now() - start, seconds(10));
}

}  // namespace
}  // namespace korvel::time
