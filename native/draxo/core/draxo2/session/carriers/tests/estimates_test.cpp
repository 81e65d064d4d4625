#include <gtest/gtest.h>

#include <chrono>

#include "native/draxo/core/draxo2/session/carriers/tests/carrier_bench.h"

namespace korvel::core::draxo2 {
namespace {

using testing::CarrierBench;
using testing::frameOf;
using namespace std::chrono_literals;

class Estimates : public ::testing::Test {
 protected:
  CarrierBench bench;
  std::shared_ptr<carrier> c = bench.join();
  time::MonoTime t0 = bench.s->now();

  // A carrier with a settled path: srtt = minrtt = m.
  void settle(time::Duration m) {
    c->srtt = m;
    c->minrtt = m;
    c->rttvar = m / 2;
  }
};

TEST_F(Estimates, FirstSampleAndTheRetransmissionTimeOut) {
  EXPECT_EQ(c->rto(), 250ms);  // no sample yet
  c->sample(80ms);
  EXPECT_EQ(c->srtt, 80ms);
  EXPECT_EQ(c->rttvar, 40ms);
  EXPECT_EQ(c->minrtt, 80ms);
  EXPECT_EQ(c->rto(), 275ms);  // 160 + 100 + 15
  c->sample(40ms);
  EXPECT_EQ(c->rttvar, 40ms);  // (3 × 40 + |80 − 40|) / 4, with the old srtt
  EXPECT_EQ(c->srtt, 75ms);    // (7 × 80 + 40) / 8
  EXPECT_EQ(c->minrtt, 40ms);
  c->sample(0ms);  // not a sample
  EXPECT_EQ(c->srtt, 75ms);
}

TEST_F(Estimates, RetransmissionTimeOutTerms) {
  struct Case {
    const char* name;
    time::Duration srtt, rttvar;
    std::int64_t inflight;
    double rate;
    time::Duration want;
  };
  const Case cases[] = {
      {"variation floor of 10 ms", 100ms, 1ms, 0, 0, 150ms},
      {"lower clamp", 1ms, 0ms, 0, 0, 40ms},
      {"clamped to 3 s", 2s, 100ms, 1048576, 102400, 3s},
      {"in-flight bytes at the rate", 100ms, 10ms, 100000, 1e6, 40ms + 250ms + 15ms},
      {"in-flight ignored without a rate", 100ms, 10ms, 100000, 0, 40ms + 125ms + 15ms},
      {"a rate decayed to nearly nothing", 100ms, 10ms, 4194304, 1e-300, 3s},
  };
  for (const Case& k : cases) {
    c->srtt = k.srtt;
    c->rttvar = k.rttvar;
    c->inflight = k.inflight;
    c->rateBps = k.rate;
    EXPECT_EQ(c->rto(), k.want) << k.name;
  }
}

TEST_F(Estimates, RateWindowClosesAfter200ms) {
  c->inflight = 30000;
  c->onDelivered(t0, 10000, t0 - 50ms, true);
  EXPECT_EQ(c->rateT0, t0);
  c->onDelivered(t0 + 150ms, 10000, t0 + 100ms, true);
  EXPECT_EQ(c->rateBps, 0);  // 150 ms: the window is still open
  EXPECT_EQ(c->rateAcc, 20000);
  c->onDelivered(t0 + 250ms, 10000, t0 + 200ms, true);
  EXPECT_DOUBLE_EQ(c->rateBps, 30000 / 0.25);  // every delivery since the window began
  EXPECT_EQ(c->maxRate, c->rateBps);
  EXPECT_EQ(c->maxRateAt, t0 + 250ms);
  EXPECT_EQ(c->rateAcc, 0);
  EXPECT_EQ(c->rateT0, t0 + 250ms);
  EXPECT_EQ(c->inflight, 0);
  EXPECT_EQ(c->lastProgress, t0 + 250ms);
  // The next window averages with the last; a lower rate keeps the recent maximum.
  c->onDelivered(t0 + 450ms, 4000, t0 + 400ms, true);
  EXPECT_DOUBLE_EQ(c->rateBps, 0.5 * 120000 + 0.5 * 20000);
  EXPECT_DOUBLE_EQ(c->maxRate, 120000);
  EXPECT_EQ(c->inflight, 0);  // never below 0
}

TEST_F(Estimates, WindowFollowsTheRoundTripAgainstTheMinimum) {
  struct Case {
    const char* name;
    time::Duration rtt;
    std::int64_t cwnd, want;
  };
  const Case cases[] = {
      {"near the minimum grows", 110ms, 200000, 210000},
      {"1.5 × minimum unchanged", 150ms, 200000, 200000},
      {"1.7 × minimum shrinks by n / 2", 170ms, 200000, 195000},
      {"never below initCwnd", 170ms, initCwnd, initCwnd},
      {"never above maxCwnd", 100ms, maxCwnd - 1000, maxCwnd},
  };
  for (const Case& k : cases) {
    settle(100ms);
    c->cwnd = k.cwnd;
    c->wasStalled = false;
    c->onDelivered(t0 + 1s, 10000, t0 + 1s - k.rtt, true);
    EXPECT_EQ(c->cwnd, k.want) << k.name;
    EXPECT_EQ(c->minrtt, 100ms) << k.name;
  }
}

TEST_F(Estimates, OnlyCleanUnambiguousDeliveriesSampleTheRoundTrip) {
  struct Case {
    const char* name;
    bool clean, stalled, sentBeforeRecovery;
  };
  const Case cases[] = {
      {"copied chunk", false, false, false},
      {"during a stall episode", true, true, false},
      {"sent before the last recovery", true, false, true},
  };
  for (const Case& k : cases) {
    settle(100ms);
    c->cwnd = 200000;
    c->rateAcc = 0;
    c->rateT0 = t0 + 2s;  // the window stays open
    c->wasStalled = k.stalled;
    c->recoveredAt = t0 + 1s;
    const time::MonoTime sent = k.sentBeforeRecovery ? t0 + 1s - 1ms : t0 + 2s;
    c->onDelivered(t0 + 2s + 110ms, 10000, sent, k.clean);
    EXPECT_EQ(c->srtt, 100ms) << k.name;
    EXPECT_EQ(c->cwnd, 200000) << k.name;
    EXPECT_EQ(c->rateAcc, 10000) << k.name;  // still counted for the rate
    EXPECT_EQ(c->lastProgress, t0 + 2s + 110ms) << k.name;
  }
}

TEST_F(Estimates, RecoveryResetsThePathAndIgnoresOlderSamples) {
  settle(40ms);
  c->srtt = 400ms;
  c->cwnd = 500000;
  c->wasStalled = true;
  c->stallSince = t0;
  c->recovered(t0 + 3s);
  EXPECT_EQ(c->srtt, 50ms);
  EXPECT_EQ(c->rttvar, 10ms);
  EXPECT_EQ(c->cwnd, initCwnd);
  EXPECT_FALSE(c->wasStalled);
  EXPECT_EQ(c->stalledFor, 3s);
  EXPECT_EQ(c->recoveredAt, t0 + 3s);
  // A second call outside an episode adds no stalled time.
  c->recovered(t0 + 5s);
  EXPECT_EQ(c->stalledFor, 3s);
  // A chunk sent before the recovery: counted for the rate only.
  c->onDelivered(t0 + 5s + 100ms, 5000, t0 + 4s, true);
  EXPECT_EQ(c->srtt, 50ms);
  c->onDelivered(t0 + 5s + 200ms, 5000, t0 + 5s + 130ms, true);
  EXPECT_EQ(c->srtt, 52500us);  // (7 × 50 + 70) / 8
}

TEST_F(Estimates, TimeOutsCutTheWindowOncePerRoundTrip) {
  settle(100ms);
  c->cwnd = 400000;
  c->inflight = 30000;
  c->onTimeout(t0, 10000);
  EXPECT_EQ(c->cwnd, 300000);
  EXPECT_EQ(c->timeouts, 1u);
  c->onTimeout(t0 + 50ms, 10000);  // within srtt of the cut
  EXPECT_EQ(c->cwnd, 300000);
  c->onTimeout(t0 + 101ms, 20000);
  EXPECT_EQ(c->cwnd, 225000);
  EXPECT_EQ(c->inflight, 0);
  EXPECT_EQ(c->timeouts, 3u);
  for (int i = 0; i < 20; ++i) c->onTimeout(t0 + 1s * (i + 1), 1000);
  EXPECT_EQ(c->cwnd, initCwnd);
}

TEST_F(Estimates, QueueDelayPerEpoch) {
  settle(20ms);
  c->noteQueue(t0, 45ms);
  c->noteQueue(t0 + 200ms, 35ms);
  EXPECT_EQ(c->qdelay, 0ms);  // the epoch is still open
  c->noteQueue(t0 + 500ms, 60ms);
  EXPECT_EQ(c->qdelay, 15ms);  // smallest of the epoch minus minrtt
  EXPECT_EQ(c->qdelayAt, t0 + 500ms);
  EXPECT_EQ(c->qEpochMin, 0ms);
  c->noteQueue(t0 + 1s, 10ms);  // below minrtt: never negative
  EXPECT_EQ(c->qdelay, 0ms);
}

TEST_F(Estimates, PacingStartsAtItsCapAndFollowsTheQueue) {
  c->rateBps = 1e6;
  c->maxRate = 2e6;
  c->adjustPace();
  EXPECT_EQ(c->pace, 0);  // no round trip yet
  settle(40ms);
  EXPECT_EQ(c->paceCap(), 200000);  // 2e6 × 0.1 s
  c->adjustPace();
  EXPECT_EQ(c->pace, 200000);
  c->winMin = 90ms;  // 50 ms of queue: grow
  c->adjustPace();
  EXPECT_EQ(c->pace, 250000);
  c->winMin = 150ms;  // 110 ms: unchanged
  c->adjustPace();
  EXPECT_EQ(c->pace, 250000);
  c->winMin = 300ms;  // 260 ms: shrink
  c->adjustPace();
  EXPECT_EQ(c->pace, 200000);
  c->rateBps = c->maxRate = 0;
  EXPECT_EQ(c->paceCap(), paceMin);
}

TEST_F(Estimates, Health) {
  struct Case {
    const char* name;
    bool owes, dead;
    time::Duration silence, probe;
    Health want;
  };
  // srtt 60 ms and rttvar 2 ms give an rto of 100 ms.
  const Case cases[] = {
      {"owes nothing", false, false, 10s, 1s, Health::Healthy},
      {"dead", false, true, 0ms, 1s, Health::Dead},
      {"silent 400 ms", true, false, 400ms, 1s, Health::Stalled},
      {"silent 300 ms: not above 3 × rto", true, false, 300ms, 1s, Health::Healthy},
      {"silent 250 ms with a short probe interval", true, false, 250ms, 100ms, Health::Suspect},
      {"silent 200 ms", true, false, 200ms, 100ms, Health::Healthy},
  };
  for (const Case& k : cases) {
    c->srtt = 60ms;
    c->rttvar = 2ms;
    c->minrtt = 50ms;
    ASSERT_EQ(c->rto(), 100ms);
    c->dead = k.dead;
    c->probeOutstanding = k.owes;
    const time::MonoTime now = bench.s->now();
    c->lastRecv.store(bench.s->nanosAt(now - k.silence));
    c->oweSince = now - k.silence;
    c->lastProgress = time::MonoTime{};
    EXPECT_EQ(c->state(now, k.probe), k.want) << k.name;
  }
}

TEST_F(Estimates, HealthCountsFromTheLatestSignOfLife) {
  c->probeOutstanding = true;
  const time::MonoTime now = bench.s->now();
  c->lastRecv.store(bench.s->nanosAt(now - 10s));
  c->oweSince = now - 10s;
  c->lastProgress = now - 10ms;  // a delivery just now
  EXPECT_EQ(c->state(now, 100ms), Health::Healthy);
  c->lastProgress = now - 10s;
  c->startOwing(now - 1ms);  // already owes: oweSince stays
  EXPECT_EQ(c->oweSince, now - 10s);
  EXPECT_EQ(c->state(now, 100ms), Health::Stalled);
  c->markRecv();
  EXPECT_EQ(c->state(now, 100ms), Health::Healthy);
}

TEST_F(Estimates, StartOwingOnlyFromOwingNothing) {
  c->startOwing(t0);
  EXPECT_EQ(c->oweSince, t0);
  c->inflight = 100;
  c->startOwing(t0 + 1s);
  EXPECT_EQ(c->oweSince, t0);
}

TEST_F(Estimates, Risk) {
  const time::MonoTime now = bench.s->now();
  EXPECT_FALSE(c->risky(now, 100ms));
  // 3,000 bytes queued at the 128 KiB/s floor take more than 20 ms.
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 3000, 5)));
  EXPECT_TRUE(c->risky(now, 100ms));
  c->rateBps = 1e6;  // 3 ms at 1 MB/s
  EXPECT_FALSE(c->risky(now, 100ms));
  // Owing for longer than srtt + 2 × rttvar + 5 ms.
  c->srtt = 20ms;
  c->rttvar = 5ms;
  c->minrtt = 20ms;
  c->inflight = 1000;
  c->lastRecv.store(bench.s->nanosAt(now - 36ms));
  c->oweSince = now - 36ms;
  EXPECT_TRUE(c->risky(now, 100ms));
  c->oweSince = now - 35ms;
  c->lastRecv.store(bench.s->nanosAt(now - 35ms));
  EXPECT_FALSE(c->risky(now, 100ms));
}

TEST_F(Estimates, ScoreTerms) {
  const time::MonoTime now = bench.s->now();
  EXPECT_EQ(c->score(now, 100ms), 50ms);  // no sample, nothing ahead
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 3000, 5)));
  EXPECT_EQ(c->score(now, 100ms), 50ms + 200us);  // 2 × 1,500 bytes without a rate
  c->srtt = 30ms;
  c->rateBps = 1e6;
  c->inflight = 10000;  // more than is queued: 10 ms at the rate
  EXPECT_EQ(c->score(now, 100ms), 40ms);
  c->rateBps = 1e-300;  // the wait saturates instead of overflowing
  EXPECT_GT(c->score(now, 100ms), std::chrono::hours(24 * 365));
}

TEST_F(Estimates, ScorePenaltiesForSuspectAndSilentWhileRecovering) {
  const time::MonoTime now = bench.s->now();
  c->srtt = 60ms;
  c->rttvar = 2ms;
  c->minrtt = 20ms;
  c->probeOutstanding = true;
  c->oweSince = now - 250ms;
  c->lastRecv.store(bench.s->nanosAt(now - 250ms));
  ASSERT_EQ(c->state(now, 100ms), Health::Suspect);
  EXPECT_EQ(c->score(now, 100ms), 60ms + 200ms);

  c->probeOutstanding = false;
  c->lastRecv.store(bench.s->nanosAt(now - 300ms));
  EXPECT_EQ(c->score(now, 100ms), 60ms);  // not recovering
  bench.s->recovering = true;
  EXPECT_EQ(c->score(now, 100ms), 60ms + 1s);  // silent past 250 ms
  c->lastRecv.store(bench.s->nanosAt(now - 200ms));
  EXPECT_EQ(c->score(now, 100ms), 60ms);
  auto standby = bench.join(/*standby=*/true);
  standby->srtt = 60ms;
  standby->lastRecv.store(bench.s->nanosAt(now - 10s));
  EXPECT_EQ(standby->score(now, 100ms), 60ms);  // standby carriers are never penalised
}

TEST_F(Estimates, InFlightCaps) {
  EXPECT_EQ(c->bdpCap(), 32768);  // no rate
  EXPECT_EQ(c->bulkCap(), 32768);
  EXPECT_EQ(c->lightCap(), 65536);
  c->rateBps = 1e6;
  c->minrtt = 50ms;
  EXPECT_EQ(c->bdpCap(), 200000);  // 2 × 1e6 × 0.1 s
  EXPECT_EQ(c->bulkCap(), 200000);
  c->rateBps = 1e9;
  EXPECT_EQ(c->bdpCap(), 16777216);
  c->rateBps = 1e6;
  EXPECT_EQ(c->lightCap(), 70000);  // 1e6 × 0.07 s
  // The fastest live carrier of the session sets the rate, a dead one does not.
  auto fast = bench.join();
  auto dead = bench.join();
  fast->rateBps = 2e6;
  dead->rateBps = 1e8;
  dead->dead = true;
  EXPECT_EQ(c->lightCap(), 140000);
}

TEST_F(Estimates, StatsReportThePathAndTheRole) {
  const time::MonoTime now = bench.s->now() + 2500ms;
  c->srtt = 80ms + 900us;
  c->minrtt = 40ms;
  c->rttvar = 12ms;
  c->rateBps = 1e6;
  c->wasStalled = true;
  c->stallSince = now - 1200ms;
  c->stalledFor = 3s;
  c->sentBytes = 10;
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 128, 5)));
  const CarrierStats st = c->carrierStats(now);
  EXPECT_EQ(st.id, c->id);
  EXPECT_EQ(st.name, c->name);
  EXPECT_EQ(st.srtt_ms, 80);
  EXPECT_EQ(st.min_rtt_ms, 40);
  EXPECT_EQ(st.rttvar_ms, 12);
  EXPECT_EQ(st.rate_kbps, 8000);
  EXPECT_EQ(st.queued, 128);
  EXPECT_EQ(st.stalled_ms, 1200);
  EXPECT_EQ(st.stalled_for_ms, 3000);
  EXPECT_EQ(st.age_s, 2);
  EXPECT_EQ(st.sent, 10u);
  EXPECT_EQ(st.state, "healthy");
  EXPECT_TRUE(st.role.empty());
  auto sb = bench.join(/*standby=*/true);
  EXPECT_EQ(sb->carrierStats(now).role, "standby");
  sb->active = true;
  EXPECT_EQ(sb->carrierStats(now).role, "standby-active");
  sb->dead = true;
  EXPECT_EQ(sb->carrierStats(now).state, "dead");
}

}  // namespace
}  // namespace korvel::core::draxo2
