#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/sched/tests/sched_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::SchedBench;

Config bdp(bool on) {
  Config cfg = testing::benchConfig();
  cfg.ReceiveBDP = on;
  return cfg;
}

TEST(ReceiveCreditBudget, WholeDataBudgetUnlessCreditModeAsksForIt) {
  struct tc {
    std::string name;
    bool creditMode, receiveBDP;
  };
  for (const auto& c : std::vector<tc>{{"window mode", false, true}, {"ReceiveBDP off", true, false}}) {
    SCOPED_TRACE(c.name);
    SchedBench b(testing::benchLimits(c.creditMode ? std::vector<std::string>{"credit"} : std::vector<std::string>{}),
                 bdp(c.receiveBDP));
    b.join(50ms);
    for (int sec = 0; sec <= 3; ++sec) {
      sessionStats::add(b.s->stats.bytesIn, 1000000);
      std::lock_guard lock(b.s->mu);
      EXPECT_EQ(b.s->receiveCreditBudget(b.now()), b.s->dataBudget);
      b.clock.advance(1s);
    }
  }
}

// The path is the smallest known minimum round trip and the smallest fresh queue delay of
// the carriers that are neither dead nor held standbys: at 2,000,000 bytes a second over
// 50 ms the target is 2 × 2 MB/s × 100 ms = 400,000 bytes.
TEST(ReceiveCreditBudget, SizedFromTheLiveCarriers) {
  SchedBench b(testing::benchLimits({"credit"}), bdp(true));
  const carrierRef near = b.join(50ms), slow = b.join(80ms), held = b.join(10ms, true);
  b.join();  // no round trip yet
  std::unique_lock lock(b.s->mu);
  ASSERT_EQ(b.s->receiveCreditBudget(b.now()), b.s->dataBudget);  // first call
  b.clock.advance(1s);
  sessionStats::add(b.s->stats.bytesIn, 2000000);
  EXPECT_EQ(b.s->receiveCreditBudget(b.now()), 400000);

  // The only fresh delay of a live carrier is high (the held standby's low one does not
  // count): no growth. A low one then grows the budget by a quarter.
  b.clock.advance(1s);
  sessionStats::add(b.s->stats.bytesIn, 2000000);
  near->qdelay = 300ms;
  near->qdelayAt = b.now();
  held->qdelay = 1ms;
  held->qdelayAt = b.now();
  EXPECT_EQ(b.s->receiveCreditBudget(b.now()), 400000);
  b.clock.advance(3s);
  sessionStats::add(b.s->stats.bytesIn, 6000000);
  slow->qdelay = 10ms;
  slow->qdelayAt = b.now();
  near->qdelayAt = b.now() - 3s;  // stale
  EXPECT_EQ(b.s->receiveCreditBudget(b.now()), 500000);
  // What the reader has not yet taken comes on top.
  b.s->heldData = 70000;
  b.clock.advance(100ms);
  EXPECT_EQ(b.s->receiveCreditBudget(b.now()), 570000);
}

TEST(AccessQueueDelay, SmallestRoundTripAndFreshQueueDelay) {
  SchedBench b;
  const carrierRef a = b.join(50ms), c = b.join(30ms), held = b.join(5ms, true);
  b.join();  // unmeasured: not counted
  {
    const queueDelay q = b.s->AccessQueueDelay();
    EXPECT_EQ(q.minRTT, 30ms);
    EXPECT_EQ(q.qdelay, 0ms);
    EXPECT_FALSE(q.ok);
  }
  b.clock.advance(5s);
  a->qdelay = 12ms;
  a->qdelayAt = b.now() - 1s;
  c->qdelay = 4ms;
  c->qdelayAt = b.now() - 2001ms;  // stale
  held->qdelay = 1ms;
  held->qdelayAt = b.now();
  const queueDelay q = b.s->AccessQueueDelay();
  EXPECT_EQ(q.minRTT, 30ms);
  EXPECT_EQ(q.qdelay, 12ms);
  EXPECT_TRUE(q.ok);
  held->active = true;  // an active standby counts
  EXPECT_EQ(b.s->AccessQueueDelay().minRTT, 5ms);
  EXPECT_EQ(b.s->AccessQueueDelay().qdelay, 1ms);
}

}  // namespace
}  // namespace korvel::core::draxo2
