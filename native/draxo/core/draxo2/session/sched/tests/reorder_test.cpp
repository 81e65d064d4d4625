#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/sched_constants.h"
#include "native/draxo/core/draxo2/session/sched/tests/sched_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::SchedBench;

// A bulk stream with a 4 MiB window (reordering budget 1 MiB) and a fastest carrier at
// 10 MB/s tolerates a score difference of 1,048,576 / 10,000,000 s, about 105 ms; half of
// that (about 52 ms) while the receiver is tight on reordering space.
TEST(ReorderBudget, ScoreDifferenceWithinWhatTheReceiverAbsorbs) {
  struct tc {
    time::Duration extra;  // score of the candidate above the best
    bool tight;
    bool want;
  };
  const std::vector<tc> cases{
      {104ms, false, true}, {105ms, false, false}, {52ms, true, true}, {53ms, true, false}, {0ms, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.extra.count() / 1000000) + (c.tight ? " tight" : ""));
    SchedBench b;
    const carrierRef best = b.join(20ms), other = b.join(20ms + c.extra);
    best->rateBps = 10e6;
    other->rateBps = 1e6;
    const streamRef st = b.open(1);
    st->bulk = true;
    st->reorderTight = c.tight;
    std::lock_guard lock(b.s->mu);
    EXPECT_EQ(b.s->reorderOK(st, other, b.now()), c.want);
    EXPECT_TRUE(b.s->reorderOK(st, best, b.now()));
    EXPECT_EQ(st->reorderChecks, 2u);
    EXPECT_EQ(st->stats.reorderAvoided, c.want ? 0u : 1u);
  }
}

TEST(ReorderBudget, AllowedWithoutChecks) {
  struct tc {
    std::string name;
    std::uint32_t id;
    bool bulk;
    bool noBudget;
    double fastRate;
  };
  const std::vector<tc> cases{
      {"control stream", 0, true, false, 10e6},
      {"interactive stream", 1, false, false, 10e6},
      {"NoReorderBudget", 1, true, true, 10e6},
      {"no rate measured", 1, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = testing::benchConfig();
    cfg.NoReorderBudget = c.noBudget;
    SchedBench b(testing::benchLimits(), cfg);
    const carrierRef best = b.join(20ms), far = b.join(2s);
    best->rateBps = c.fastRate;
    const streamRef st = c.id == 0 ? b.s->ctrl : b.open(c.id);
    st->bulk = c.bulk;
    std::lock_guard lock(b.s->mu);
    EXPECT_TRUE(b.s->reorderOK(st, far, b.now()));
    EXPECT_TRUE(b.s->reorderOK(st, nullptr, b.now()));
    EXPECT_EQ(st->stats.reorderAvoided, 0u);
  }
}

// A carrier owes and has been silent for longer than srtt + 2 × rttvar + 5 ms (here 35 ms).
TEST(ReorderBudget, SilentOwingCarrier) {
  struct tc {
    std::string name;
    time::Duration silent;
    bool owes;
    bool sampled;
    bool want;
  };
  const std::vector<tc> cases{
      {"36 ms", 36ms, true, true, true},
      {"34 ms", 34ms, true, true, false},
      {"owes nothing", 1s, false, true, false},
      {"no round trip yet", 1s, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedBench b;
    const carrierRef car = b.join();
    if (c.sampled) {
      car->srtt = 20ms;
      car->rttvar = 5ms;
    }
    b.clock.advance(1s);
    if (c.owes) b.owe(car, b.now() - c.silent);
    std::lock_guard lock(b.s->mu);
    EXPECT_EQ(b.s->silentOwing(car, b.now()), c.want);
  }
}

// While the receiver is tight on reordering space, a silent carrier is refused even at an
// equal score.
TEST(ReorderBudget, TightReceiverAvoidsSilentCarriers) {
  SchedBench b;
  const carrierRef best = b.join(20ms), quiet = b.join(20ms);
  best->rateBps = 10e6;
  const streamRef st = b.open(1);
  st->bulk = true;
  b.clock.advance(1s);
  b.owe(quiet, b.now() - 60ms);  // silent, yet only healthy-slow (not suspect)
  std::lock_guard lock(b.s->mu);
  EXPECT_TRUE(b.s->reorderOK(st, quiet, b.now()));
  st->reorderTight = true;
  EXPECT_FALSE(b.s->reorderOK(st, quiet, b.now()));
}

// Striping a bulk stream asks the reordering budget: a candidate far slower than the best
// is refused and the chunk waits.
TEST(ReorderBudget, StripedBulkStreamWaitsRatherThanReorder) {
  Config cfg = testing::benchConfig();
  cfg.StripeBulk = true;
  SchedBench b(testing::benchLimits(), cfg);
  const carrierRef best = b.join(20ms), far = b.join(300ms);
  best->rateBps = 10e6;
  const streamRef st = b.open(1);
  st->bulk = true;
  std::lock_guard lock(b.s->mu);
  EXPECT_EQ(b.s->carrierFor(st, b.now(), 1000, nullptr), best);
  best->inflight = best->bulkCap();  // full, and 140 ms of data ahead: its score is 160 ms
  EXPECT_EQ(b.s->carrierFor(st, b.now(), 1000, nullptr), nullptr);
  EXPECT_EQ(st->stats.reorderAvoided, 1u);
  (void)far;
}

}  // namespace
}  // namespace korvel::core::draxo2
