/*
 * Runs the production scheduler on an executor whose virtual time the tests advance by hand, so
 * firing times are checked to the millisecond without real waiting.
 */
#include "app/features/nopay/state/clock/nopay_scheduler.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class RealNopaySchedulerTest : public ::testing::Test {
 protected:
  // Declared before the executor, which is built on it.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  std::shared_ptr<const NopayScheduler> scheduler = RealNopayScheduler::shared();
};

TEST_F(RealNopaySchedulerTest, AOneShotFiresOnceAfterItsDelayUnlessCancelled) {
  int fired = 0, cancelledFired = 0;
  auto once = scheduler->once(3s, [&] { ++fired; });
  auto cancelled = scheduler->once(3s, [&] { ++cancelledFired; });
  cancelled->cancel();
  cancelled->cancel();
  executor.advance(2999ms);
  EXPECT_EQ(fired, 0);
  executor.advance(1ms);
  EXPECT_EQ(fired, 1);
  once->cancel();  // after it fired: nothing
  executor.advance(10s);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(cancelledFired, 0);
}

TEST_F(RealNopaySchedulerTest, APeriodicTimerFirstFiresOnePeriodAfterItsStartAndMayCancelItself) {
  int ticks = 0;
  std::shared_ptr<NopayCancel> periodic;
  // The callback reads the handle by reference. That works because the first tick needs a full
  // period of advanced time, and by then the handle is assigned.
  periodic = scheduler->periodic(1s, [&] {
    if (++ticks == 3) periodic->cancel();
  });
  executor.runUntilIdle();
  EXPECT_EQ(ticks, 0);
  executor.advance(1s);
  EXPECT_EQ(ticks, 1);
  // Ten more periods pass, but the third tick cancels the timer, so the count stays at 3 instead
  // of reaching 11.
  executor.advance(10s);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(RealNopaySchedulerTest, DroppingTheHandleStopsItsTimer) {
  int ticks = 0;
  scheduler->periodic(1s, [&] { ++ticks; }).reset();
  executor.advance(5s);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace korvel::app
