#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/sched_constants.h"
#include "native/draxo/core/draxo2/session/sched/tests/sched_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::SchedBench;

// Three carriers at 30, 20 and 20 ms: the scheduler's best is the second (lowest score,
// earlier on a tie) unless something rules it out.
struct Trio {
  SchedBench b;
  carrierRef a = b.join(30ms), c2 = b.join(20ms), c3 = b.join(20ms);

  carrierRef pick(std::int64_t n, const carrierRef& excluded, bool needRoom) {
    std::lock_guard lock(b.s->mu);
    return b.s->pick(b.now(), n, excluded, needRoom);
  }
};

class CarrierChoice : public ::testing::Test, public Trio {};

TEST_F(CarrierChoice, PickTakesTheLowestScoreAndSkipsCarriersUnfitForNewTraffic) {
  struct tc {
    std::string name;
    std::function<void(Trio&)> setup;
    int want;  // 1-based carrier, 0 for none
  };
  const std::vector<tc> cases{
      {"best, earlier on a tie", [](Trio&) {}, 2},
      {"draining", [](Trio& t) { t.c2->draining = true; }, 3},
      {"dead", [](Trio& t) { t.c2->dead = true; }, 3},
      {"held standby", [](Trio& t) { t.c2->standby = true; }, 3},
      {"active standby", [](Trio& t) { t.c2->standby = t.c2->active = true; }, 2},
      {"stalled", [](Trio& t) { t.b.owe(t.c2, t.b.now() - 400ms); }, 3},
      {"suspect costs 200 ms", [](Trio& t) {
         t.b.owe(t.c2, t.b.now() - 200ms);
         t.b.owe(t.c3, t.b.now() - 200ms);
       }, 1},
      {"a long queue", [](Trio& t) { t.c2->enqueue(testing::bigChunkFrame(30000)); }, 3},
      {"all unfit", [](Trio& t) {
         for (auto& c : t.b.s->carriers) c->dead = true;
       }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trio t;
    c.setup(t);
    const carrierRef got = t.pick(100, nullptr, true);
    EXPECT_EQ(got ? static_cast<int>(got->id) : 0, c.want);
  }
}

TEST_F(CarrierChoice, RoomIsAskedOnlyWhenNeeded) {
  // Beyond the 32,768-byte floor of an unmeasured carrier's queue.
  c2->enqueue(testing::bigChunkFrame(32000));
  c3->enqueue(testing::bigChunkFrame(32000));
  EXPECT_EQ(pick(1000, nullptr, true), a);
  a->enqueue(testing::bigChunkFrame(32000));
  EXPECT_EQ(pick(1000, nullptr, true), nullptr);
  // Without the need for room the queues only weigh in the score: 32,000 bytes at no
  // measured rate cost 2.1 ms, so the 20 ms carriers still win.
  EXPECT_EQ(pick(1000, nullptr, false), c2);
}

// The carrier a retransmission comes from is the last resort: taken only when every other
// carrier is unfit, and only while it is itself no worse than suspect.
TEST_F(CarrierChoice, ExcludedCarrierIsTheLastResort) {
  EXPECT_EQ(pick(100, c2, true), c3);
  b.owe(a, b.now() - 400ms);
  b.owe(c3, b.now() - 400ms);
  b.owe(c2, b.now() - 200ms);  // suspect
  EXPECT_EQ(pick(100, c2, true), c2);
  b.owe(c2, b.now() - 400ms);  // stalled too
  EXPECT_EQ(pick(100, c2, true), nullptr);
  c2->inflight = 0;  // owes nothing: healthy again, but draining
  c2->draining = true;
  EXPECT_EQ(pick(100, c2, true), nullptr);
}

TEST_F(CarrierChoice, BulkStripeKeepsWithinInFlightCapAndThreeQuartersOfTheQueue) {
  std::lock_guard lock(b.s->mu);
  const auto now = b.now();
  // Unmeasured carriers: bulkCap 32,768 and a queue limit of 32,768 (three quarters: 24,576).
  c2->inflight = 20000;
  c3->inflight = 20000;
  EXPECT_EQ(b.s->pickBulk(now, 16384, nullptr), a);   // 36,384 in flight would pass the cap
  EXPECT_EQ(b.s->pickBulk(now, 10000, nullptr), c2);  // within it: the best score, earlier on a tie
  a->enqueue(testing::bigChunkFrame(10000));
  c2->inflight = c3->inflight = 30000;
  EXPECT_EQ(b.s->pickBulk(now, 16384, nullptr), nullptr);  // 16,384 + 10,000 queued > 24,576
  // The excluded carrier is the last resort, on queue room alone.
  EXPECT_EQ(b.s->pickBulk(now, 16384, a), nullptr);
  EXPECT_EQ(b.s->pickBulk(now, 14000, a), a);
}

}  // namespace
}  // namespace korvel::core::draxo2
