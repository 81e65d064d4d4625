/*
 * Checks one-shot and periodic timers against exact virtual times, and the ways a timer stops:
 * cancel(), destruction and replacement, also from inside its own callback. Time moves only
 * through advance(), so expected firing times are exact numbers.
 */
#include "platform/toolkit/async/timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/toolkit/async/tests/virtual_loop_fixture.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;
using testing::VirtualLoopTest;

class TimerTest : public VirtualLoopTest {
 protected:
  // Milliseconds since the test's start.
  std::int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(executor.now() - start).count();
  }
  MonoTime start = clock.now();
};

TEST_F(TimerTest, OneShotFiresOnceAtItsDeadline) {
  std::vector<std::int64_t> fired;
  Timer timer(executor, 250ms, [&] { fired.push_back(elapsedMs()); });
  EXPECT_TRUE(timer.isActive());
  executor.advance(249ms);
  EXPECT_TRUE(fired.empty());
  // Overshooting the deadline by far still records 250, since the callback sees its own deadline
  // as the current time.
  executor.advance(10s);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{250}));
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(timer.tick(), 1);
}

TEST_F(TimerTest, PeriodicTicksAtStartPlusMultiplesWithoutDrift) {
  std::vector<std::pair<std::int64_t, std::int64_t>> fired;  // (time, tick)
  // Declared empty first and assigned afterwards, because the callback captures this variable by
  // reference and reads tick() from it.
  Timer timer;
  timer = Timer::periodic(executor, 200ms, [&] {
    fired.push_back({elapsedMs(), timer.tick()});
    executor.post([] {});  // busy callbacks do not shift later ticks
  });
  executor.advance(50ms);
  // 50ms plus 950ms make 1000ms in uneven steps; the ticks still land on multiples of 200 from the
  // start.
  executor.advance(1s - 50ms);
  EXPECT_EQ(fired, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                       {200, 1}, {400, 2}, {600, 3}, {800, 4}, {1000, 5}}));
  EXPECT_TRUE(timer.isActive());
}

TEST_F(TimerTest, CancelStopsItAlsoFromInsideItsCallback) {
  struct Case {
    const char* name;
    int cancelAtTick;
  };
  for (const Case c : {Case{"first tick", 1}, Case{"third tick", 3}}) {
    SCOPED_TRACE(c.name);
    int ticks = 0;
    Timer timer;
    timer = Timer::periodic(executor, 100ms, [&] {
      ++ticks;
      if (ticks == c.cancelAtTick) timer.cancel();
    });
    executor.advance(1s);
    EXPECT_EQ(ticks, c.cancelAtTick);
    EXPECT_FALSE(timer.isActive());
  }
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(TimerTest, DestroyingOrReplacingTheTimerCancelsIt) {
  int fired = 0;
  {
    Timer timer(executor, 1s, [&] { ++fired; });
  }
  Timer replaced(executor, 1s, [&] { fired += 10; });
  // Assignment cancels the 1s timer held before. A surviving one would add 10, and the timer
  // destroyed above would add 1, so exactly 100 proves both are gone.
  replaced = Timer(executor, 2s, [&] { fired += 100; });
  executor.advance(3s);
  EXPECT_EQ(fired, 100);
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(TimerTest, CallbackMayDestroyItsOwnTimer) {
  auto timer = std::make_unique<Timer>();
  int ticks = 0;
  *timer = Timer::periodic(executor, 1s, [&] {
    ++ticks;
    // Destroys the timer while its callback is running, so nothing after this may use it. Four
    // more ticks would otherwise fit into the 5s.
    timer.reset();
  });
  executor.advance(5s);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace korvel::toolkit::async
