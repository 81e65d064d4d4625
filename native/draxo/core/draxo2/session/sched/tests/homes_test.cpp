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

TEST(Homes, HomeGoesToFewerHomesThenClearlyFasterThenLowerScore) {
  struct tc {
    std::string name;
    double rateA, rateB;  // A has the better score (20 ms against 30 ms)
    int homesA, homesB;
    char want;
  };
  const std::vector<tc> cases{
      {"rates within 1.2: by score", 10e6, 11e6, 0, 0, 'A'},
      {"B 1.3 times faster", 10e6, 13e6, 0, 0, 'B'},
      {"A 1.3 times faster", 13e6, 10e6, 0, 0, 'A'},
      {"B much slower", 13e6, 1e6, 0, 0, 'A'},
      {"fewer homes first", 10e6, 1e6, 1, 0, 'B'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedBench b;
    const carrierRef a = b.join(20ms), bb = b.join(30ms);
    a->rateBps = c.rateA;
    bb->rateBps = c.rateB;
    a->homes = c.homesA;
    bb->homes = c.homesB;
    std::lock_guard lock(b.s->mu);
    EXPECT_EQ(b.s->pickHome(b.now()), c.want == 'A' ? a : bb);
  }
}

// A far path takes a home only when it already carries one: with the best minimum round
// trip at 40 ms the limit is 2 × 40 + 50 = 130 ms.
TEST(Homes, FarPathTakesNoFirstHome) {
  SchedBench b;
  const carrierRef near = b.join(40ms), far = b.join(200ms), edge = b.join(130ms);
  std::lock_guard lock(b.s->mu);
  near->homes = 3;
  edge->homes = 3;
  EXPECT_EQ(b.s->pickHome(b.now()), near);  // far is left out, edge and near tie on homes
  edge->homes = 0;
  EXPECT_EQ(b.s->pickHome(b.now()), edge);  // exactly at the limit
  edge->homes = 3;
  far->homes = 2;                            // already carrying: a candidate again
  EXPECT_EQ(b.s->pickHome(b.now()), far);
  // No usable carrier at all: the scheduler's best pick, here none.
  for (auto& c : b.s->carriers) c->draining = true;
  EXPECT_EQ(b.s->pickHome(b.now()), nullptr);
}

TEST(Homes, StreamBecomesBulkAndGetsAHomeOnceItPassesPromoteBytes) {
  struct tc {
    std::string name;
    std::uint32_t id;
    std::int64_t sent;
    bool stripe;
    bool bulk;
    bool homed;
  };
  const std::vector<tc> cases{
      {"below", 1, PromoteBytes - 1, false, false, false},
      {"at PromoteBytes", 1, PromoteBytes, false, true, true},
      {"striping", 1, PromoteBytes, true, true, false},
      {"control stream", 0, 10 * PromoteBytes, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = testing::benchConfig();
    cfg.StripeBulk = c.stripe;
    SchedBench b(testing::benchLimits(), cfg);
    const carrierRef slow = b.join(30ms), fast = b.join(20ms);
    const streamRef st = c.id == 0 ? b.s->ctrl : b.open(c.id);
    st->sentBytes = c.sent;
    std::lock_guard lock(b.s->mu);
    b.s->homeSteps(st, b.now());
    EXPECT_EQ(st->bulk.load(), c.bulk);
    EXPECT_EQ(st->pinned, c.homed ? fast : nullptr);
    EXPECT_EQ(fast->homes, c.homed ? 1 : 0);
    EXPECT_EQ(slow->homes, 0);
  }
}

TEST(Homes, SetPinnedKeepsHomeCountsRight) {
  SchedBench b;
  const carrierRef one = b.join(20ms), two = b.join(30ms);
  const streamRef st = b.open(1), gone = b.open(2);
  std::lock_guard lock(b.s->mu);
  b.s->setPinned(st, one);
  b.s->setPinned(st, one);
  EXPECT_EQ(one->homes, 1);
  b.s->setPinned(st, two);
  EXPECT_EQ(one->homes, 0);
  EXPECT_EQ(two->homes, 1);
  b.s->setPinned(st, nullptr);
  EXPECT_EQ(two->homes, 0);
  // A removed stream no longer counts on any carrier.
  gone->removed = true;
  b.s->setPinned(gone, one);
  EXPECT_EQ(gone->pinned, one);
  EXPECT_EQ(one->homes, 0);
}

// A pinned bulk stream whose home is full: no spill while interactive data went out
// within the last second; once the path is clear it spills to a carrier of fitting score.
class Spill : public ::testing::Test {
 public:
  SchedBench b;
  carrierRef home = b.join(50ms), other = b.join(30ms), slow = b.join(200ms);
  streamRef st = b.open(1);

  void SetUp() override {
    other->rateBps = 10e6;
    st->bulk = true;
    st->sentBytes = PromoteBytes;
    std::lock_guard lock(b.s->mu);
    b.s->setPinned(st, home);
  }
  // The home keeps answering: 40,000 bytes in flight, beyond its 32,768-byte cap.
  void homeBusy() { b.owe(home, b.now(), 40000); }
  carrierRef choose() {
    std::lock_guard lock(b.s->mu);
    return b.s->carrierFor(st, b.now(), 16384, nullptr);
  }
};

TEST_F(Spill, WaitsWhileInteractiveTrafficIsLiveThenSpills) {
  b.s->interactiveAt = b.s->nanosAt(b.now() - 500ms);
  homeBusy();
  EXPECT_EQ(choose(), nullptr);
  EXPECT_EQ(home->pace, 65536);  // the first pacing allowance was set
  EXPECT_EQ(sessionStats::get(b.s->stats.spilled), 0u);

  b.clock.advance(1500ms);
  homeBusy();
  EXPECT_EQ(choose(), other);
  EXPECT_EQ(st->stats.spilled, 1u);
  EXPECT_EQ(sessionStats::get(b.s->stats.spilled), 1u);
  // Room on the home again: the home it is.
  home->inflight = 1000;
  EXPECT_EQ(choose(), home);
}

TEST_F(Spill, NoTargetWhereSpillingWouldHurt) {
  b.clock.advance(2s);
  homeBusy();
  struct tc {
    std::string name;
    std::function<void(Spill&)> setup;
  };
  const std::vector<tc> cases{
      {"reserved for interactive traffic", [](Spill& t) { t.b.s->reserved = t.other; }},
      {"light carrier over its cap", [](Spill& t) {
         t.b.s->light = t.other;
         t.other->inflight = 490000;  // light cap: 10 MB/s × (30 + 20) ms = 500,000
       }},
      {"suspect", [](Spill& t) { t.b.owe(t.other, t.b.now() - 250ms); }},
      {"NoSpill", [](Spill& t) { t.b.s->cfg.NoSpill = true; }},
      {"home unusable", [](Spill& t) { t.home->draining = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(*this);
    EXPECT_EQ(choose(), nullptr);
    // Back to the spillable state for the next case.
    b.s->reserved = b.s->light = nullptr;
    other->inflight = 0;
    other->oweSince = {};
    b.s->cfg.NoSpill = false;
    home->draining = false;
    homeBusy();
    EXPECT_EQ(choose(), other);
  }
  // The 200 ms carrier is never a target: its score exceeds twice the home's plus 20 ms.
  other->dead = true;
  EXPECT_EQ(choose(), nullptr);
}

// Four regular carriers and live interactive traffic: the best carrier without homes is
// reserved and takes neither a new home nor a spill. Bulk running 1.5 s with that carrier's
// queue delay under 25 ms for 1 s opens a clear episode; the next pass makes it the light
// carrier.
TEST(ReservedCarrier, ReservedThenLightAfterAClearEpisode) {
  SchedBench b;
  const carrierRef c1 = b.join(20ms), c2 = b.join(30ms), c3 = b.join(40ms), c4 = b.join(50ms);
  const streamRef homed = b.open(1);
  std::unique_lock lock(b.s->mu);
  b.s->setPinned(homed, c1);
  const auto t0 = b.now();
  const auto pass = [&](time::Duration at, time::Duration qdelay) {
    const auto now = t0 + at;
    b.s->interactiveAt = b.s->nanosAt(now);
    b.s->bulkAt = b.s->nanosAt(now);
    c2->qdelay = qdelay;
    c2->qdelayAt = now;
    b.s->reserve(now);
  };
  pass(0ms, 30ms);
  EXPECT_EQ(b.s->reserved, c2);
  EXPECT_EQ(b.s->keep, c2);
  EXPECT_EQ(b.s->bulkSince, t0);
  EXPECT_EQ(b.s->clearSince, time::MonoTime{});  // 30 ms is no clear path
  EXPECT_NE(b.s->pickHome(t0), c2);

  for (auto at = 100ms; at <= 1400ms; at += 100ms) pass(at, at >= 500ms ? 10ms : 30ms);
  EXPECT_EQ(b.s->clearSince, t0 + 500ms);
  EXPECT_FALSE(b.s->clearEpisode);
  pass(1500ms, 10ms);
  EXPECT_TRUE(b.s->clearEpisode);
  pass(1600ms, 10ms);
  EXPECT_EQ(b.s->reserved, nullptr);
  EXPECT_EQ(b.s->light, c2);
  EXPECT_NE(b.s->pickHome(t0 + 1600ms), c2);

  // Bulk pauses for 250 ms: the episode ends and c2 is reserved again.
  const auto later = t0 + 1900ms;
  b.s->interactiveAt = b.s->nanosAt(later);
  b.s->reserve(later);
  EXPECT_FALSE(b.s->clearEpisode);
  EXPECT_EQ(b.s->bulkSince, time::MonoTime{});
  b.s->reserve(later);
  EXPECT_EQ(b.s->reserved, c2);
  (void)c3;
  (void)c4;
}

TEST(ReservedCarrier, QueueDelayAt25msRestartsTheClearMeasurement) {
  SchedBench b;
  for (int i = 0; i < 4; ++i) b.join(std::chrono::milliseconds(20 + 10 * i));
  const carrierRef r = b.s->carriers[0];
  std::lock_guard lock(b.s->mu);
  const auto t0 = b.now();
  for (const auto& [at, q] : std::vector<std::pair<time::Duration, time::Duration>>{{0ms, 10ms}, {300ms, 10ms}}) {
    b.s->interactiveAt = b.s->nanosAt(t0 + at);
    r->qdelay = q;
    r->qdelayAt = t0 + at;
    b.s->reserve(t0 + at);
  }
  EXPECT_EQ(b.s->reserved, r);
  EXPECT_EQ(b.s->clearSince, t0);
  r->qdelay = 25ms;
  b.s->reserve(t0 + 400ms);
  EXPECT_EQ(b.s->clearSince, time::MonoTime{});
  // A measurement older than 2 s is no measurement either.
  r->qdelay = 10ms;
  b.s->reserve(t0 + 500ms);
  EXPECT_EQ(b.s->clearSince, t0 + 500ms);
  b.s->interactiveAt = b.s->nanosAt(t0 + 2700ms);
  b.s->reserve(t0 + 2700ms);
  EXPECT_EQ(b.s->clearSince, time::MonoTime{});
}

TEST(ReservedCarrier, NoneWithThreeRegularCarriersOrWithoutInteractiveTraffic) {
  SchedBench b;
  b.join(20ms);
  b.join(30ms);
  b.join(40ms);
  b.join(50ms, true);  // a standby carrier does not count
  std::lock_guard lock(b.s->mu);
  b.s->interactiveAt = b.s->nanosAt(b.now());
  b.s->reserve(b.now());
  EXPECT_EQ(b.s->reserved, nullptr);
  b.s->carriers[3]->standby = false;
  b.s->reserve(b.now());
  EXPECT_EQ(b.s->reserved, b.s->carriers[0]);
  b.s->interactiveAt = b.s->nanosAt(b.now() - 1s);
  b.s->reserve(b.now());
  EXPECT_EQ(b.s->reserved, nullptr);
}

}  // namespace
}  // namespace korvel::core::draxo2
