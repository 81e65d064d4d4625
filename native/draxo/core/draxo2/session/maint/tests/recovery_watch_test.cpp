#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

// Counts the recovery callbacks, which the session starts as tasks of their own.
struct Calls {
  int allSilent = 0, back = 0, parkSilent = 0, parkBack = 0;
};

struct RecoveryTest : ::testing::Test, MaintBench {
  std::shared_ptr<Calls> calls = std::make_shared<Calls>();

  RecoveryTest() {
    advance(1min);
    auto k = calls;
    s->onAllSilent = [k] { ++k->allSilent; };
    s->onBack = [k] { ++k->back; };
    s->onParkSilent = [k] { ++k->parkSilent; };
    s->onParkBack = [k] { ++k->parkBack; };
  }
  void watch() {
    {
      std::lock_guard lock(s->mu);
      s->watchRecovery(now());
    }
    clock.runUntilIdle();  // the callbacks run as tasks, outside the session lock
  }
  void heard(const carrierRef& c) {
    heardAt(c, now());
    {
      std::lock_guard lock(s->mu);
      s->heard(c, now());
    }
    clock.runUntilIdle();
  }
  bool unusable(const carrierRef& c) {
    std::lock_guard lock(s->mu);
    return s->unusable(c, now());
  }
  bool logged(const std::string& line) const {
    return std::find(lines->begin(), lines->end(), line) != lines->end();
  }
};

TEST(SilenceLimit, TwiceTheRoundTripPlus150msButAtLeast250ms) {
  const std::pair<time::Duration, time::Duration> cases[] = {
      {0ms, 250ms}, {20ms, 250ms}, {50ms, 250ms}, {100ms, 350ms}, {400ms, 950ms}};
  for (auto [minrtt, want] : cases) EXPECT_EQ(silenceLimit(minrtt), want) << minrtt.count();
}

TEST_F(RecoveryTest, ABlackoutIsDeclaredOnceAndAFrameOnTheStandbyEndsIt) {
  auto a = join(20ms);
  auto b = join(20ms);
  auto standby = join(20ms, true);
  owe(a, now() - 300ms);
  owe(b, now() - 300ms);
  heardAt(standby, now() - 10s);

  watch();
  EXPECT_TRUE(s->allSilent);
  EXPECT_TRUE(s->recovering.load());
  EXPECT_EQ(sessionStats::get(s->stats.blackouts), 1u);
  EXPECT_EQ(calls->allSilent, 1);
  EXPECT_TRUE(logged("draxo2: every regular carrier silent"));
  advance(100ms);
  watch();
  EXPECT_EQ(sessionStats::get(s->stats.blackouts), 1u) << "declared once";
  EXPECT_EQ(calls->allSilent, 1);

  heard(standby);
  EXPECT_TRUE(standby->active);
  EXPECT_EQ(standby->activeSince, now());
  EXPECT_EQ(standby->srtt, 25ms) << "seeded from its smallest round trip";
  EXPECT_EQ(standby->rttvar, 5ms);
  EXPECT_FALSE(s->allSilent);
  EXPECT_EQ(calls->back, 1);
  EXPECT_TRUE(s->recovering.load()) << "a standby is active";
  EXPECT_EQ(sessionStats::get(s->stats.standbyActivations), 1u);
  EXPECT_TRUE(logged("draxo2: standby carrier 3 active (fired)"));
  const rankingRef r = s->ranking.load();
  ASSERT_TRUE(r);
  EXPECT_NE(std::find(r->cars.begin(), r->cars.end(), standby), r->cars.end()) << "ranked at once";
}

TEST_F(RecoveryTest, AnyRegularFrameEndsABlackoutToo) {
  auto a = join(20ms);
  join(20ms, true);
  owe(a, now() - 300ms);
  watch();
  ASSERT_TRUE(s->allSilent);
  heard(a);
  EXPECT_FALSE(s->allSilent);
  EXPECT_FALSE(s->recovering.load());
  EXPECT_EQ(calls->back, 1);
}

TEST_F(RecoveryTest, IdleRegularCarriersNeverBlackOut) {
  auto a = join(20ms);
  join(20ms, true);
  heardAt(a, now() - 1h);
  watch();
  EXPECT_FALSE(s->allSilent);
  EXPECT_EQ(sessionStats::get(s->stats.blackouts), 0u);
}

TEST_F(RecoveryTest, WithoutStandbyCarriersThereIsNoBlackout) {
  auto a = join(20ms);
  owe(a, now() - 300ms);
  watch();
  EXPECT_FALSE(s->allSilent);
  s->allSilent = true;  // the last standby was lost during a blackout
  watch();
  EXPECT_FALSE(s->allSilent);
  EXPECT_EQ(calls->back, 0) << "no callback";
}

TEST_F(RecoveryTest, AnActiveStandbyReturnsToHoldingTwoSecondsAfterTheRegularPathIsBack) {
  auto regular = join(20ms);
  auto standby = join(20ms, true);
  owe(regular, now() - 300ms);
  watch();
  heard(standby);  // activated during the blackout
  const time::MonoTime activated = now();
  advance(500ms);
  regular->inflight = 0;  // the regular path answers again
  heard(regular);
  EXPECT_EQ(standby->regularBackAt, now());
  ASSERT_TRUE(standby->enqueue([] {
    outFrame f;
    f.t = frameType::fProbe;
    f.small = true;
    f.data = draxo::PayloadBuffer::copyOf(crypto::Bytes(12, 0));
    return f;
  }()));

  advance(1500ms);  // active 2 s, regular back 1.5 s
  heardAt(regular, now());
  watch();
  EXPECT_TRUE(standby->active);
  advance(500ms);
  heardAt(regular, now());
  watch();
  EXPECT_FALSE(standby->active);
  EXPECT_FALSE(s->recovering.load());
  EXPECT_FALSE(standby->probeOutstanding);
  EXPECT_TRUE(logged("draxo2: standby carrier 2 back to holding (1 queued frames dropped)"));
  EXPECT_TRUE(drain(standby).empty());
  const rankingRef r = s->ranking.load();
  EXPECT_EQ(std::find(r->cars.begin(), r->cars.end(), standby), r->cars.end()) << "a held carrier is not ranked";
  EXPECT_GE(now() - activated, 2s);
}

TEST_F(RecoveryTest, AStandbyStaysActiveWhileTheRegularPathIsNotHealthy) {
  auto regular = join(20ms);
  auto standby = join(20ms, true);
  owe(regular, now() - 300ms);
  watch();
  heard(standby);
  advance(100ms);
  heard(regular);  // heard again, but still owing and soon silent
  for (int i = 0; i < 30; ++i) {
    advance(100ms);
    heardAt(standby, now());
    watch();
  }
  EXPECT_TRUE(standby->active) << "the regular carrier never became healthy";
}

TEST_F(RecoveryTest, FireActivatesAndProbesEveryHeldStandby) {
  join(20ms);
  auto s1 = join(20ms, true);
  auto s2 = join(30ms, true);
  auto gone = join(20ms, true);
  gone->draining = true;
  EXPECT_EQ(s->Fire(), 2);
  EXPECT_EQ(sessionStats::get(s->stats.standbyFires), 1u);
  for (const auto& c : {s1, s2}) {
    EXPECT_TRUE(c->active);
    EXPECT_TRUE(c->probeOutstanding);
    EXPECT_EQ(c->probeSeq, 1u);
    EXPECT_EQ(c->lastUse, now());
    EXPECT_EQ(c->oweSince, now());
    EXPECT_EQ(framesOf(c, frameType::fProbe).size(), 1u);
  }
  EXPECT_FALSE(gone->active);
  EXPECT_TRUE(logged("draxo2: standby carrier 2 active (fire)"));
  EXPECT_EQ(s->Fire(), 0) << "none held any more";
  EXPECT_EQ(sessionStats::get(s->stats.standbyFires), 1u) << "an empty fire counts nothing";
}

TEST_F(RecoveryTest, DuringRecoveryASilentOwingRegularCarrierIsUnusable) {
  auto regular = join(100ms);  // silence limit 350 ms, rto 340 ms
  auto other = join(20ms);
  auto standby = join(20ms, true);
  auto dead = join(20ms);
  dead->dead = true;
  owe(regular, now() - 400ms);  // silent, but short of a stall (3 × rto)
  ASSERT_EQ(regular->state(now(), 100ms), Health::Healthy);
  heardAt(other, now());
  EXPECT_TRUE(unusable(standby)) << "held";
  EXPECT_TRUE(unusable(dead));
  s->recovering.store(true);
  EXPECT_FALSE(unusable(regular)) << "no active standby yet";
  standby->active = true;
  heardAt(standby, now());
  EXPECT_TRUE(unusable(regular));
  EXPECT_FALSE(unusable(other)) << "owes nothing";
  EXPECT_FALSE(unusable(standby)) << "an active standby is never avoided for silence";
  s->recovering.store(false);
  EXPECT_FALSE(unusable(regular)) << "outside recovery only health counts";
}

TEST_F(RecoveryTest, AParkedCarrierIsMeasuredFromWhenItBeganToOwe) {
  auto regular = join(20ms);
  auto standby = join(20ms, true);
  {
    std::lock_guard lock(s->mu);
    s->setParkWatch(true);
  }
  heardAt(regular, now() - 10s);
  regular->inflight = 100;
  regular->oweSince = now() - 100ms;
  watch();
  EXPECT_FALSE(s->parkSilent) << "owes for 100 ms only";
  advance(151ms);
  watch();
  EXPECT_TRUE(s->parkSilent);
  EXPECT_TRUE(s->parkSilentA.load());
  EXPECT_EQ(sessionStats::get(s->stats.parkedSilences), 1u);
  EXPECT_EQ(calls->parkSilent, 1);
  EXPECT_TRUE(logged("draxo2: the parked carrier is silent"));
  advance(1s);
  watch();
  EXPECT_EQ(calls->parkSilent, 1) << "once per silence";

  heard(standby);
  EXPECT_TRUE(s->parkSilent) << "only a regular carrier ends park silence";
  heard(regular);
  EXPECT_FALSE(s->parkSilent);
  EXPECT_FALSE(s->parkSilentA.load());
  EXPECT_EQ(calls->parkBack, 1);
}

TEST_F(RecoveryTest, ParkingEndsABlackoutAndUnparkingEndsParkSilence) {
  auto regular = join(20ms);
  join(20ms, true);
  owe(regular, now() - 300ms);
  watch();
  ASSERT_TRUE(s->allSilent);
  {
    std::lock_guard lock(s->mu);
    s->setParkWatch(true);
  }
  clock.runUntilIdle();
  EXPECT_FALSE(s->allSilent);
  EXPECT_EQ(calls->back, 1);
  watch();
  EXPECT_EQ(sessionStats::get(s->stats.blackouts), 1u) << "parked: only the park watch runs";
  ASSERT_TRUE(s->parkSilent);
  {
    std::lock_guard lock(s->mu);
    s->setParkWatch(false);
  }
  clock.runUntilIdle();
  EXPECT_FALSE(s->parkSilent);
  EXPECT_EQ(calls->parkBack, 1);
}

}  // namespace
}  // namespace korvel::core::draxo2
