/*
 * Tests the meter that judges a path by the bytes delivered in epochs of a second. Deliveries
 * carry their own time, so the tests drive epochs with a virtual clock and check the slow state,
 * the fast proof and the logged transitions.
 */
#include "native/draxo/pools/policy/hybrid_slow_path.h"

#include <gtest/gtest.h>

#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

class SlowPathTest : public ::testing::Test {
 protected:
  // One epoch of a second at the rate (bytes per second), in two deliveries.
  void epochAt(std::uint64_t rate) {
    // The second half takes the remainder, so odd rates such as 3145727 are delivered in full.
    meter.add(rate / 2, clock.now());
    clock.advance(1s);
    meter.add(rate - rate / 2, clock.now());
  }
  time::VirtualClock clock;
  hybridSlowPath meter;
};

// The proof begins when the epoch ends, at 1 s, and lapses 60 s later, so it no longer holds at 61
// s.
TEST_F(SlowPathTest, FourMegabytesWithinASecondProveThePathFastFor60Seconds) {
  const time::MonoTime start = clock.now();
  meter.add(2000000, start);
  EXPECT_FALSE(meter.provenFast(start)) << "no epoch has ended";
  meter.add(2000000, start + 1s);
  EXPECT_TRUE(meter.provenFast(start + 1s));
  EXPECT_TRUE(meter.provenFast(start + 60s));
  EXPECT_FALSE(meter.provenFast(start + 61s));
  EXPECT_FALSE(meter.slow());
}

// The idle epoch neither counts as slow nor resets the four before it. Leaving the slow state
// takes exactly 3145728 bytes per second, logged as 3145728 * 8 / 1000000 = 25.2 Mbit.
TEST_F(SlowPathTest, FiveBusySlowEpochsTurnThePathSlowAndOneFastEpochTurnsItBack) {
  log::ScopedLogCapture logs;
  for (int i = 0; i < 4; ++i) epochAt(1000000);
  EXPECT_FALSE(meter.slow()) << "four epochs are not enough";
  epochAt(20000);  // idle: below the busy floor, not counted
  EXPECT_FALSE(meter.slow());
  epochAt(2000000);
  EXPECT_TRUE(meter.slow());
  EXPECT_EQ(meter.flips(), 1);
  EXPECT_TRUE(logs.containsFragment("hybrid slow path: slow=true rate_mbit=16.0 transitions=1"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(meter.provenFast(clock.now()));
  epochAt(3145727);
  EXPECT_TRUE(meter.slow());
  epochAt(3145728);
  EXPECT_FALSE(meter.slow());
  EXPECT_EQ(meter.flips(), 2);
  EXPECT_TRUE(meter.provenFast(clock.now()));
  EXPECT_TRUE(logs.containsFragment("hybrid slow path: slow=false rate_mbit=25.2 transitions=2"));
}

TEST_F(SlowPathTest, ABusyEpochAtTheSlowBoundKeepsThePathFast) {
  for (int i = 0; i < 4; ++i) epochAt(1000000);
  epochAt(2097152);
  EXPECT_FALSE(meter.slow());
}

// The fresh epoch holds 3000000 + 1000000 bytes in one second; without the delivery that ended the
// pause it would be too slow to prove anything.
TEST_F(SlowPathTest, APauseLongerThanTwoSecondsRestartsTheEpochWithItsDelivery) {
  meter.add(10, clock.now());
  clock.advance(2001ms);
  // Averaged over the pause this would be slow; it starts a fresh epoch instead.
  meter.add(3000000, clock.now());
  clock.advance(1s);
  meter.add(1000000, clock.now());
  EXPECT_TRUE(meter.provenFast(clock.now()));
}

}  // namespace
}  // namespace korvel::core::pools
