#include "app/features/nopay/state/clock/nopay_clock.h"

#include <gtest/gtest.h>

#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

time::WallTime at(const char* iso) { return *time::toWallTime(*time::parseIso8601(iso)); }

class NopayClockTest : public ::testing::Test {
 protected:
  time::VirtualClock clock{at("2027-01-01T09:00:00Z")};
  NopayClock nopay{NopayClock::sourcesOf(clock)};
};

TEST_F(NopayClockTest, BeforeAnyServerTimeNowIsTheDeviceTimeMovedOnMonotonically) {
  EXPECT_FALSE(nopay.anchored());
  EXPECT_EQ(nopay.now(), at("2027-01-01T09:00:00Z"));
  clock.advance(90s);
  // The device clock jumping does not move the test drive's time.
  clock.setWallTime(at("2027-01-01T23:00:00Z"));
  EXPECT_EQ(nopay.now(), at("2027-01-01T09:01:30Z"));
  EXPECT_EQ(nopay.monotonic(), 90s);
}

TEST_F(NopayClockTest, AServerTimeAnchorsNowAtItPlusHalfTheRoundTrip) {
  nopay.observe(301us, at("2027-01-01T12:00:00.000Z"));
  EXPECT_TRUE(nopay.anchored());
  EXPECT_EQ(nopay.now(), at("2027-01-01T12:00:00.000150Z"));
  clock.advance(2s);
  EXPECT_EQ(nopay.now(), at("2027-01-01T12:00:02.000150Z"));
}

TEST_F(NopayClockTest, ASlowReplyMovesOnlyAClockWithoutAnchor) {
  // The first server time is taken whatever its round trip.
  nopay.observe(10s, at("2027-01-01T12:00:00Z"));
  EXPECT_EQ(nopay.now(), at("2027-01-01T12:00:05Z"));
  // Later, a round trip over 8 s leaves the anchor as it was...
  nopay.observe(8000001us, at("2027-01-01T15:00:00Z"));
  EXPECT_EQ(nopay.now(), at("2027-01-01T12:00:05Z"));
  // ...and one of exactly 8 s is still taken; the latest accepted reply wins.
  nopay.observe(8s, at("2027-01-01T15:00:00Z"));
  EXPECT_EQ(nopay.now(), at("2027-01-01T15:00:04Z"));
  nopay.observe(0s, at("2027-01-01T14:00:00Z"));
  EXPECT_EQ(nopay.now(), at("2027-01-01T14:00:00Z"));
}

TEST_F(NopayClockTest, SecondsUntilRoundsUpWholeMilliseconds) {
  nopay.observe(0s, at("2027-01-01T12:00:00Z"));
  struct Case {
    time::Duration ahead;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {59001ms, 60}, {59000400us, 59}, {60s, 60}, {1ms, 1}, {400us, 0}, {0s, 0}, {-5s, 0}, {-1h, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nopay.secondsUntil(nopay.now() + c.ahead), c.seconds)
        << std::chrono::duration_cast<std::chrono::microseconds>(c.ahead).count() << " us";
  }
}

}  // namespace
}  // namespace korvel::app
