// Which newly blocked site gets a banner: nothing from the first list, then the first newer
// event per list whose host was quiet for 10 minutes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/split_blocked_sites/blocked_site_notice_gate.h"
#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

BlockedSite event(std::int64_t seq, std::string host) { return BlockedSite{.seq = seq, .host = host, .rule = host}; }

// Newest first: history(1, 3) gives seq 3, 2, 1. Each event has a host of its own, so the quiet
// time per host does not interfere between different events.
std::vector<BlockedSite> history(std::int64_t from, std::int64_t to) {
  std::vector<BlockedSite> sites;
  for (std::int64_t seq = to; seq >= from; --seq) sites.push_back(event(seq, "h" + std::to_string(seq) + ".example"));
  return sites;
}

// The clock must be declared before the gate, which is built from it and keeps a pointer to it.
class GateTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  BlockedSiteNoticeGate gate{clock};
};

// The mark goes from -1 to 30 with the first list, so only h31.example in the third list is above
// it.
TEST_F(GateTest, TheFirstListIsTakenAsSeenAndTheNextNewEventShows) {
  EXPECT_FALSE(gate.next(history(1, 30)));
  EXPECT_EQ(gate.lastSeq(), 30);
  EXPECT_FALSE(gate.next(history(1, 30))) << "nothing new";
  const std::optional<BlockedSite> shown = gate.next(history(1, 31));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->seq, 31);
}

// An empty first list moves the mark from -1 to 0, which counts as having begun; seq 1 is then
// already new.
TEST_F(GateTest, AnEmptyFirstListLetsEveryNumberedEventThroughButNoUnnumberedOne) {
  EXPECT_FALSE(gate.next({}));
  EXPECT_EQ(gate.lastSeq(), 0);
  EXPECT_FALSE(gate.next({event(0, "zero.example")})) << "seq 0 is never above the mark";
  ASSERT_TRUE(gate.next({event(1, "one.example"), event(0, "zero.example")}));
}

// The banner is shown at 0 s. At 540 s the host is still quiet, and the refused event moves the
// mark to 2 but does not restart the quiet time, so seq 3 passes at 601 s.
TEST_F(GateTest, OneHostAtMostEveryTenMinutes) {
  gate.next({});
  ASSERT_TRUE(gate.next({event(1, "ads.example")}));
  clock.advance(9min);
  EXPECT_FALSE(gate.next({event(2, "ads.example"), event(1, "ads.example")}));
  clock.advance(1min + 1s);
  const std::optional<BlockedSite> again = gate.next({event(3, "ads.example"), event(2, "ads.example")});
  ASSERT_TRUE(again) << "601 s after the banner";
  EXPECT_EQ(again->seq, 3);
}

// With the mark at 2, both 4 and 3 are new. The list order picks 4, and the mark then jumps to 4,
// which leaves 3 behind for good.
TEST_F(GateTest, TheFirstNewEventInListOrderShowsAndTheOthersAreConsumed) {
  gate.next(history(1, 2));
  const std::optional<BlockedSite> shown = gate.next({event(4, "b.example"), event(3, "a.example"), event(2, "x")});
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->host, "b.example");
  EXPECT_FALSE(gate.next({event(4, "b.example"), event(3, "a.example")})) << "a.example went by";
}

// The mark drops from 50 to 3 without a banner; had it stayed at 50, seq 4 would have been held
// back.
TEST_F(GateTest, AHistoryThatBeganAnewIsFollowedDown) {
  gate.next(history(1, 50));
  EXPECT_FALSE(gate.next(history(1, 3))) << "lower numbers than the mark are not new";
  EXPECT_EQ(gate.lastSeq(), 3);
  const std::optional<BlockedSite> shown = gate.next(history(1, 4));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->seq, 4);
}

}  // namespace
}  // namespace korvel::app
