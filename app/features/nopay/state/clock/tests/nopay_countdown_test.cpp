#include "app/features/nopay/state/clock/nopay_countdown.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// The countdown with the production scheduler on virtual time: a clock anchored at the
// start of the test, and the warnings it raised.
class NopayCountdownTest : public ::testing::Test {
 protected:
  time::WallTime endIn(time::Duration d) const { return clock->now() + d; }

  time::VirtualClock virtualClock;
  toolkit::async::VirtualExecutor executor{virtualClock};
  std::shared_ptr<NopayClock> clock = std::make_shared<NopayClock>(NopayClock::sourcesOf(virtualClock));
  std::vector<std::int64_t> warnings;
  NopayCountdown countdown{clock, [this](std::int64_t seconds) { warnings.push_back(seconds); }};
};

TEST_F(NopayCountdownTest, EachThresholdWarnsOnceWhenTheTimeLeftFallsToIt) {
  countdown.start(endIn(100s), {60, 120});
  EXPECT_EQ(countdown.thresholds(), (std::vector<std::int64_t>{120, 60}));
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{120}));  // already below 120: at once
  executor.advance(39s);
  EXPECT_EQ(warnings.size(), 1u);
  executor.advance(1s);  // 60 s left
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{120, 60}));
  executor.advance(55s);
  EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(NopayCountdownTest, ThresholdsReachedTogetherWarnOnceWithTheSmallest) {
  countdown.start(endIn(30s), {120, 60});
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{60}));
  executor.advance(10s);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(NopayCountdownTest, AnExtensionReArmsTheThresholdsAheadAgain) {
  countdown.start(endIn(100s), {120, 60});
  executor.advance(45s);  // 55 s left: 120 and 60 raised
  ASSERT_EQ(warnings, (std::vector<std::int64_t>{120, 60}));

  // A move that leaves the time left below both raises neither again.
  countdown.update(endIn(50s), {});
  executor.advance(5s);
  EXPECT_EQ(warnings.size(), 2u);

  // Ten more minutes: both lie ahead again and fire again on the way down.
  countdown.update(endIn(10min), {});
  EXPECT_EQ(countdown.thresholds(), (std::vector<std::int64_t>{120, 60}));  // an empty list keeps them
  EXPECT_EQ(warnings.size(), 2u);
  executor.advance(8min);
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{120, 60, 120}));
  executor.advance(1min);
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{120, 60, 120, 60}));

  countdown.update(endIn(5min), {30});
  EXPECT_EQ(countdown.thresholds(), (std::vector<std::int64_t>{30}));
}

TEST_F(NopayCountdownTest, AtZeroItStopsItselfUntilTheNextUpdate) {
  countdown.start(endIn(-5s), {120, 60});
  EXPECT_TRUE(warnings.empty());  // an end already past raises nothing
  EXPECT_TRUE(countdown.finished());
  EXPECT_FALSE(countdown.running());
  EXPECT_EQ(executor.pendingTimers(), 0u);
  executor.advance(10s);
  EXPECT_TRUE(warnings.empty());

  countdown.update(endIn(3s), {});
  EXPECT_TRUE(countdown.running());
  EXPECT_FALSE(countdown.finished());
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{60}));
  executor.advance(3s);
  EXPECT_TRUE(countdown.finished());
  EXPECT_FALSE(countdown.running());
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(NopayCountdownTest, StopAndDisposeEndTheTicks) {
  countdown.start(endIn(200s), {120, 60});
  countdown.stop();
  executor.advance(150s);
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(countdown.end().has_value());
  countdown.dispose();
  EXPECT_FALSE(countdown.end().has_value());
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(NopayCountdownTest, TheTimeLeftIsReadOnTheServerAnchoredClock) {
  // The server says it is two minutes later than the device thinks: the end is nearer.
  const time::WallTime end = clock->now() + 150s;
  clock->observe(0s, clock->now() + 2min);
  countdown.start(end, {120, 60});
  EXPECT_EQ(warnings, (std::vector<std::int64_t>{60}));
  executor.advance(30s);
  EXPECT_TRUE(countdown.finished());
}

}  // namespace
}  // namespace korvel::app
