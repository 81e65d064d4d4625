// The pieces of loss recovery: SACK scoreboard, retransmit queue, time-based loss
// detection, tail-loss probe, RTT estimator, NewReno with its rate reduction, reassembly
// queue.

#include "lib/netstack/tcp/new_reno.h"
#include "lib/netstack/tcp/rack.h"
#include "lib/netstack/tcp/reassembly_queue.h"
#include "lib/netstack/tcp/retransmit_queue.h"
#include "lib/netstack/tcp/rtt_estimator.h"
#include "lib/netstack/tcp/sack_scoreboard.h"
#include "lib/netstack/tcp/tail_loss_probe.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp {
namespace {

using namespace std::chrono_literals;

struct ScoreboardCase {
  const char* name;
  std::uint32_t una;
  std::vector<std::vector<SackBlock>> acks;  // blocks of successive ACKs
  std::vector<SackBlock> expected;
};

TEST(SackScoreboard, MergesTrimsAndIgnoresInvalidBlocks) {
  const std::uint32_t base = 0xfffff000u;  // the ranges straddle the wrap
  const std::uint32_t sndMax = base + 0x3000;
  const ScoreboardCase cases[] = {
      {"one block", base, {{{base + 100, base + 200}}}, {{base + 100, base + 200}}},
      {"disjoint blocks sorted", base, {{{base + 500, base + 600}, {base + 100, base + 200}}},
       {{base + 100, base + 200}, {base + 500, base + 600}}},
      {"adjacent blocks merge", base, {{{base + 100, base + 200}}, {{base + 200, base + 300}}},
       {{base + 100, base + 300}}},
      {"bridging block merges three", base,
       {{{base + 100, base + 200}, {base + 300, base + 400}}, {{base + 150, base + 350}}}, {{base + 100, base + 400}}},
      {"across the wrap", base, {{{base + 0xff0, base + 0x1010}}}, {{base + 0xff0, base + 0x1010}}},
      {"block at or below una ignored (D-SACK)", base + 100, {{{base, base + 100}}}, {}},
      {"block beyond snd.max ignored", base, {{{base + 100, sndMax + 1}}}, {}},
      {"inverted block ignored", base, {{{base + 200, base + 100}}}, {}},
      {"empty block ignored", base, {{{base + 200, base + 200}}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SackScoreboard sb;
    for (const auto& blocks : c.acks) sb.update(c.una, sndMax, blocks);
    EXPECT_EQ(sb.ranges(), c.expected);
  }
}

TEST(SackScoreboard, AdvanceDropsCoveredRangesAndFindsLostHoles) {
  SackScoreboard sb;
  const std::uint32_t una = 1000;
  std::vector<SackBlock> blocks = {{2000, 3000}, {4000, 6000}};
  sb.update(una, 10000, blocks);
  EXPECT_EQ(sb.sackedBytes(), 3000u);
  EXPECT_EQ(sb.sackedAbove(3500), 2000u);
  EXPECT_TRUE(sb.isSacked(2500));
  EXPECT_FALSE(sb.isSacked(3000));
  EXPECT_EQ(sb.skipSacked(2000), 3000u);
  // A hole counts as lost once enough SACKed bytes lie above it.
  EXPECT_EQ(sb.nextLostHole(una, 2500), 1000u);
  EXPECT_EQ(sb.nextLostHole(2000, 2500), std::nullopt);  // only 2000 bytes above 3000
  EXPECT_EQ(sb.nextLostHole(2000, 2000), 3000u);
  EXPECT_EQ(sb.nextLostHole(6000, 1), std::nullopt);  // nothing SACKed above
  sb.advance(2500);
  EXPECT_EQ(sb.ranges(), (std::vector<SackBlock>{{2500, 3000}, {4000, 6000}}));
  sb.advance(6000);
  EXPECT_TRUE(sb.empty());
}

// Five segments of 100 bytes, sent one millisecond apart from t0.
RetransmitQueue fiveSegments(time::MonoTime t0) {
  RetransmitQueue q;
  for (std::uint32_t i = 0; i < 5; ++i) q.sent(i * 100, (i + 1) * 100, t0 + i * 1ms);
  return q;
}

TEST(RetransmitQueue, KeepsThePipeThroughSacksLossesRetransmissionsAndAcks) {
  const time::MonoTime t0{};
  auto q = fiveSegments(t0);
  EXPECT_EQ(q.pipe(), 500u);
  std::vector<std::uint32_t> delivered;
  auto record = [&](const RetransmitQueue::Entry& e) { delivered.push_back(e.start); };
  q.sack(100, 300, record);  // the second and third arrived
  EXPECT_EQ(delivered, (std::vector<std::uint32_t>{100, 200}));
  EXPECT_EQ(q.sackedSegments(), 2u);
  EXPECT_EQ(q.pipe(), 300u);
  q.sack(150, 250, record);  // covers no further segment whole
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_TRUE(q.markLost(q.entries()[0]));
  EXPECT_FALSE(q.markLost(q.entries()[0]));  // once
  EXPECT_EQ(q.pipe(), 200u);
  EXPECT_EQ(q.nextToResend(), &q.entries()[0]);
  q.resent(0, 100, t0 + 10ms);
  EXPECT_EQ(q.pipe(), 300u);  // the retransmission is in the network
  EXPECT_EQ(q.nextToResend(), nullptr);
  EXPECT_TRUE(q.markLost(q.entries()[0]));  // the retransmission was lost too
  EXPECT_EQ(q.pipe(), 200u);
  // A shorter retransmission splits the entry; the rest still waits to go.
  q.resent(0, 60, t0 + 20ms);
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q.pipe(), 260u);
  ASSERT_NE(q.nextToResend(), nullptr);
  EXPECT_EQ(q.nextToResend()->start, 60u);
  EXPECT_EQ(q.entries()[1].sentAt, t0 + 10ms);  // the rest keeps its transmission
  EXPECT_GT(q.entries()[0].order, q.entries()[5].order);
  // A probe resends a segment not deemed lost: both copies count.
  q.resent(400, 500, t0 + 30ms);
  EXPECT_EQ(q.pipe(), 360u);
  // The cumulative ACK takes what lies below it (cutting the entry it ends in); only
  // entries not SACKed before count as delivered by it.
  delivered.clear();
  q.acknowledge(350, record);
  EXPECT_EQ(delivered, (std::vector<std::uint32_t>{0, 60}));
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q.entries()[0].start, 350u);
  EXPECT_EQ(q.outstandingBytes(), 150u);
  EXPECT_EQ(q.sackedSegments(), 0u);
  EXPECT_EQ(q.pipe(), 250u);
  // After a time-out nothing SACKed counts and everything is lost.
  q.markAllLost();
  EXPECT_EQ(q.pipe(), 0u);
  q.acknowledge(500, record);
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.pipe(), 0u);
}

TEST(RetransmitQueue, HoldsABoundedNumberOfSegments) {
  RetransmitQueue q;
  for (std::uint32_t i = 0; !q.full(); ++i) q.sent(i, i + 1, time::MonoTime{});
  EXPECT_EQ(q.size(), RetransmitQueue::kMaxEntries);
  EXPECT_EQ(q.footprint(), RetransmitQueue::kMaxEntries * sizeof(RetransmitQueue::Entry));
}

TEST(Rack, DeemsLostWhatWentBeforeTheLatestDeliveredOnceTheReorderingWindowPassed) {
  const time::MonoTime t0{};
  auto q = fiveSegments(t0);
  Rack rack;
  rack.onRttSample(40ms, t0);  // reordering window: 10 ms
  // The fourth (sent at 3 ms) arrives after a 40 ms round trip: the first three went
  // before it, and each is lost a round trip and the window after it went.
  q.sack(300, 400, [&](const auto& e) { rack.onDelivered(e, t0 + 43ms, false); });
  auto d = rack.detectLoss(q, t0 + 43ms, 40ms, false);
  EXPECT_EQ(d.marked, 0u);
  EXPECT_EQ(d.wait, 9ms);  // the third is due at 52 ms (the latest of the three)
  d = rack.detectLoss(q, t0 + 51ms, 40ms, false);
  EXPECT_EQ(d.marked, 2u);  // due at 50 and 51 ms
  EXPECT_EQ(d.wait, 1ms);
  d = rack.detectLoss(q, t0 + 53ms, 40ms, false);
  EXPECT_EQ(d.marked, 1u);
  EXPECT_TRUE(q.entries()[2].lost);
  EXPECT_FALSE(q.entries()[4].lost);  // sent after the fourth: not yet known
  EXPECT_EQ(d.wait, time::Duration::zero());
}

TEST(Rack, ReorderingWindowFollowsTheMinimumRttRecoveryAndSeenReordering) {
  const time::MonoTime t0{};
  struct Case {
    const char* name;
    time::Duration srtt;
    bool lossRecovery;
    std::uint32_t sackedUpTo;  // SACK [100, sackedUpTo)
    bool reorder;              // then deliver the first segment (never resent): reordering
    time::Duration expected;
  };
  const Case cases[] = {
      {"a quarter of the minimum RTT", 40ms, false, 200, false, 10ms},
      {"never above SRTT", 5ms, false, 200, false, 5ms},
      {"none in recovery", 40ms, true, 200, false, time::Duration::zero()},
      {"none once three segments are SACKed", 40ms, false, 400, false, time::Duration::zero()},
      {"back in recovery once reordering was seen", 40ms, true, 400, true, 10ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = fiveSegments(t0);
    Rack rack;
    rack.onRttSample(40ms, t0);
    q.sack(100, c.sackedUpTo, [&](const auto& e) { rack.onDelivered(e, t0 + 45ms, false); });
    if (c.reorder) q.sack(0, 100, [&](const auto& e) { rack.onDelivered(e, t0 + 46ms, false); });
    EXPECT_EQ(rack.reorderingSeen(), c.reorder);
    EXPECT_EQ(rack.reorderingWindow(q, c.srtt, c.lossRecovery), c.expected);
  }
}

TEST(Rack, FindsALostRetransmission) {
  const time::MonoTime t0{};
  auto q = fiveSegments(t0);
  Rack rack;
  rack.onRttSample(40ms, t0);
  q.sack(100, 500, [&](const auto& e) { rack.onDelivered(e, t0 + 44ms, false); });
  EXPECT_EQ(rack.detectLoss(q, t0 + 44ms, 40ms, true).marked, 1u);
  q.resent(0, 100, t0 + 44ms);
  q.sent(500, 600, t0 + 45ms);  // new data behind the retransmission
  EXPECT_EQ(rack.detectLoss(q, t0 + 60ms, 40ms, true).marked, 0u);
  // The new segment, sent after the retransmission, arriving a round trip later shows
  // the retransmission lost.
  q.sack(500, 600, [&](const auto& e) { rack.onDelivered(e, t0 + 85ms, false); });
  const auto d = rack.detectLoss(q, t0 + 85ms, 40ms, true);
  EXPECT_EQ(d.marked, 1u);
  EXPECT_EQ(d.retransmissionsLost, 1u);
  EXPECT_EQ(q.nextToResend(), &q.entries()[0]);
}

TEST(Rack, AnAckThatMayBeForAnEarlierCopyCountsForTheFirstCopyOnly) {
  const time::MonoTime t0{};
  struct Case {
    const char* name;
    time::Duration arrives;  // after t0
    bool echoesEarlierCopy;
  };
  // Taken as news of the retransmission, either would make the fifth segment (sent before
  // it, and merely late) look lost.
  const Case cases[] = {
      {"its echo predates the retransmission", 90ms, true},
      {"back sooner than any round trip", 47ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = fiveSegments(t0);
    Rack rack;
    rack.onRttSample(40ms, t0);
    q.sack(100, 400, [&](const auto& e) { rack.onDelivered(e, t0 + 44ms, false); });
    EXPECT_EQ(rack.detectLoss(q, t0 + 44ms, 40ms, true).marked, 1u);  // the first
    q.resent(0, 100, t0 + 45ms);
    rack.onDelivered(q.entries()[0], t0 + c.arrives, c.echoesEarlierCopy);
    EXPECT_EQ(rack.detectLoss(q, t0 + c.arrives, 40ms, true).marked, 0u);
    EXPECT_FALSE(q.entries()[4].lost);
  }
}

TEST(Rack, AProbeBackSoonerThanAnyRoundTripStillShowsWhatWentBeforeItLost) {
  const time::MonoTime t0{};
  auto q = fiveSegments(t0);
  Rack rack;
  rack.onRttSample(40ms, t0);  // measured while the flight filled the network
  // Nothing came back of the flight; a probe sends the fifth again and the idle network
  // brings its SACK back in 5 ms. Whichever copy arrived, the fifth's first went after the
  // other four: they are lost once its round trip (95 ms at most) and the window passed.
  q.resent(400, 500, t0 + 90ms);
  q.sack(400, 500, [&](const auto& e) { rack.onDelivered(e, t0 + 95ms, false); });
  auto d = rack.detectLoss(q, t0 + 95ms, 40ms, false);
  EXPECT_EQ(d.marked, 0u);
  EXPECT_EQ(d.wait, 9ms);  // the fourth, sent at 3 ms, is due at 3 + 91 + 10 ms
  d = rack.detectLoss(q, t0 + 104ms, 40ms, false);
  EXPECT_EQ(d.marked, 4u);
  EXPECT_EQ(d.retransmissionsLost, 0u);
  EXPECT_EQ(q.nextToResend(), &q.entries()[0]);
}

TEST(Rack, ATimeOutDeemsLostTheFirstSegmentAndWhatWentARoundTripAgo) {
  const time::MonoTime t0{};
  RetransmitQueue q;
  q.sent(0, 100, t0 + 100ms);
  q.sent(100, 200, t0);  // (sent earlier than the first: only the order of entries matters)
  q.sent(200, 300, t0 + 290ms);
  Rack rack;
  rack.onRttSample(40ms, t0);
  rack.markLostOnTimeout(q, t0 + 300ms, 40ms);
  EXPECT_TRUE(q.entries()[0].lost);   // the first, whatever its age
  EXPECT_TRUE(q.entries()[1].lost);   // a round trip ago
  EXPECT_FALSE(q.entries()[2].lost);  // too recent to tell
}

TEST(TailLossProbe, TimeoutIsTwoRoundTripsPlusTheDelayedAckForALoneSegment) {
  struct Case {
    const char* name;
    std::optional<time::Duration> srtt;
    bool oneSegment;
    time::Duration expected;
  };
  const Case cases[] = {
      {"no sample yet", std::nullopt, false, 1s},
      {"two round trips", 20ms, false, 40ms},
      {"never below the floor", 2ms, false, 10ms},
      {"a lone segment may wait for a delayed ACK", 20ms, true, 240ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TailLossProbe::timeout(c.srtt, c.oneSegment), c.expected);
  }
}

TEST(TailLossProbe, OnlyARetransmissionThatAloneArrivedBringsTheWindowDown) {
  struct Case {
    const char* name;
    bool retransmission;
    TailLossProbe::Ack ack;
    bool reduce;
    bool stillOutstanding;
  };
  const std::uint32_t end = 5000;
  const Case cases[] = {
      {"before the probe's end", true, {4000, true, false, false}, false, true},
      {"new data delivered", false, {end + 100, true, false, false}, false, false},
      {"ACKed past the probe", true, {end + 100, true, false, false}, true, false},
      {"the original arrived too (D-SACK)", true, {end, false, false, true}, false, false},
      {"at the probe's end: a D-SACK may follow", true, {end, true, false, false}, false, true},
      {"a duplicate telling nothing new", true, {end, false, false, false}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TailLossProbe tlp;
    tlp.sent(end, c.retransmission);
    EXPECT_EQ(tlp.onAck(c.ack), c.reduce);
    EXPECT_EQ(tlp.outstanding(), c.stillOutstanding);
  }
}

TEST(RttEstimator, FollowsRfc6298AndBacksOff) {
  RttEstimator r(RttEstimator::Limits{1s, 200ms, 60s, 1ms});
  EXPECT_EQ(r.rto(), 1s);
  r.addSample(100ms);  // SRTT 100, RTTVAR 50: RTO 300
  EXPECT_EQ(r.srtt(), 100ms);
  EXPECT_EQ(r.rttvar(), 50ms);
  EXPECT_EQ(r.rto(), 300ms);
  r.addSample(200ms);  // RTTVAR = 3/4*50 + 1/4*100 = 62.5; SRTT = 7/8*100 + 1/8*200 = 112.5
  EXPECT_EQ(r.rttvar(), 62500us);
  EXPECT_EQ(r.srtt(), 112500us);
  EXPECT_EQ(r.rto(), 362500us);
  r.backOff();
  EXPECT_EQ(r.rto(), 725ms);
  for (int i = 0; i < 20; ++i) r.backOff();
  EXPECT_EQ(r.rto(), 60s);  // capped
  r.addSample(1ms);         // a new sample ends the back-off; the floor holds
  EXPECT_GE(r.rto(), 200ms);
  // The minimum bounds the variance term, so a short round trip still leaves the RTO a
  // round trip above the receiver's longest delayed ACK.
  RttEstimator shortPath(RttEstimator::Limits{1s, 200ms, 60s, 1ms});
  shortPath.addSample(50ms);  // SRTT 50, 4 RTTVAR 100
  EXPECT_EQ(shortPath.rto(), 250ms);
}

TEST(NewReno, SlowStartAvoidanceRecoveryAndTimeout) {
  const std::uint32_t mss = 1000;
  NewReno cc(mss);
  EXPECT_EQ(cc.cwnd(), 10 * mss);
  cc.onAck(mss, 1000);
  EXPECT_EQ(cc.cwnd(), 11 * mss);  // slow start: one MSS per ACKed MSS
  cc.enterRecovery(20 * mss, 50000);
  EXPECT_TRUE(cc.inRecovery());
  EXPECT_TRUE(cc.inLossRecovery(30000));
  EXPECT_EQ(cc.ssthresh(), 10 * mss);
  EXPECT_TRUE(cc.onAck(2 * mss, 30000));  // partial: below recover
  EXPECT_TRUE(cc.inRecovery());
  EXPECT_FALSE(cc.mayEnterRecovery(30000));
  EXPECT_FALSE(cc.onAck(5 * mss, 50000));  // full ACK ends recovery
  EXPECT_FALSE(cc.inRecovery());
  // The window is what the reduction aimed at, however little the last ACK left in flight.
  EXPECT_EQ(cc.cwnd(), 10 * mss);
  // Congestion avoidance: one MSS per window's worth of ACKs.
  NewReno ca(mss);
  ca.onTimeout(4 * mss, 100);
  EXPECT_EQ(ca.cwnd(), mss);
  EXPECT_EQ(ca.ssthresh(), 2 * mss);
  EXPECT_TRUE(ca.inLossRecovery(50));      // resending what the time-out found
  EXPECT_FALSE(ca.mayEnterRecovery(100));  // data sent before the time-out
  EXPECT_TRUE(ca.mayEnterRecovery(101));
  ca.onAck(mss, 101);
  EXPECT_FALSE(ca.inLossRecovery(101));
  EXPECT_EQ(ca.cwnd(), 2 * mss);
  ca.onAck(mss, 102);
  EXPECT_EQ(ca.cwnd(), 2 * mss);
  ca.onAck(mss, 103);
  EXPECT_EQ(ca.cwnd(), 3 * mss);
}

TEST(NewReno, RateReductionSpreadsRecoverySendingOverTheAcks) {
  const std::uint32_t mss = 1000;
  struct Case {
    const char* name;
    std::uint32_t lost;  // of a 20-segment flight, found at once
    std::uint32_t expectedSent;
  };
  // One loss: about half of what is delivered goes (down to ssthresh, 10 segments). Many:
  // the window grows back towards ssthresh no faster than slow start.
  const Case cases[] = {{"one segment lost", 1, 10}, {"twelve segments lost", 12, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewReno cc(mss);
    cc.enterRecovery(20 * mss, 20000);
    std::uint32_t pipe = (20 - c.lost) * mss;
    std::uint32_t sent = 0;
    std::uint32_t mostAtOnce = 0;
    std::vector<std::uint32_t> sentAfter;
    // Every ACK delivers one segment of the flight; the sender sends whole segments while
    // the window allows.
    for (std::uint32_t ack = 0; ack < 20 - c.lost; ++ack) {
      pipe -= mss;
      cc.onRecoveryProgress(mss, pipe);
      std::uint32_t now = 0;
      while (pipe < cc.cwnd()) {
        pipe += mss;
        cc.onSent(mss);
        ++now;
      }
      sent += now;
      mostAtOnce = std::max(mostAtOnce, now);
      sentAfter.push_back(sent);
    }
    EXPECT_GE(sentAfter.front(), 1u);  // the first retransmission goes at once
    EXPECT_EQ(sent, c.expectedSent);
    EXPECT_LE(mostAtOnce, 2u);  // no burst
    if (c.lost == 1) {
      // Sending starts with the first ACKs, not once half the flight is acknowledged.
      EXPECT_GE(sentAfter[5], 3u);
    }
    EXPECT_FALSE(cc.onAck(20 * mss, 20000));
    EXPECT_EQ(cc.cwnd(), cc.ssthresh());
  }
}

TEST(ReassemblyQueue, HoldsOverlapsOnceAndReleasesInOrder) {
  ReassemblyQueue q;
  auto bytes = [](std::uint8_t from, std::size_t n) {
    std::vector<std::byte> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::byte>(from + i);
    return v;
  };
  const std::uint64_t next = 100;
  q.insert(next, 110, bytes(10, 10));  // [110,120)
  q.insert(next, 130, bytes(30, 5));   // [130,135)
  q.insert(next, 115, bytes(15, 20));  // [115,135): only [120,130) is new
  q.insert(next, 90, bytes(0, 5));     // below next: dropped
  EXPECT_EQ(q.bytes(), 25u);
  auto ranges = q.sackRanges(4);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0], (ReassemblyQueue::Range{110, 135}));
  std::vector<std::byte> out;
  auto sink = [&](std::span<const std::byte> part) { out.insert(out.end(), part.begin(), part.end()); };
  EXPECT_EQ(q.take(next, sink), 0u);  // the hole [100,110) is still open
  q.insert(next, 140, bytes(40, 2));
  ranges = q.sackRanges(4);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].start, 140u);  // the latest insert first
  EXPECT_EQ(q.take(110, sink), 25u);
  EXPECT_EQ(out, bytes(10, 25));
  EXPECT_EQ(q.bytes(), 2u);
}

std::vector<std::byte> oneByte(std::uint64_t offset) { return {static_cast<std::byte>(offset & 0xff)}; }

TEST(ReassemblyQueue, HoldsAtMostItsHolesAndStillTakesBytesThatTouchThem) {
  ReassemblyQueue q(4);
  const std::uint64_t next = 0;
  for (std::uint64_t at : {10, 20, 30, 40}) EXPECT_TRUE(q.insert(next, at, oneByte(at)));
  EXPECT_EQ(q.rangeCount(), 4u);
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::size_t size;
    bool fits;
  };
  const Case cases[] = {
      {"a fifth hole above", 50, 1, false},
      {"a fifth hole between", 25, 1, false},
      {"right after a range", 41, 1, true},
      {"right before a range", 9, 1, true},
      {"overlapping a range", 29, 3, true},
      {"bridging two ranges", 11, 9, true},
      {"below next", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(q.fits(next, c.offset, c.size), c.fits);
  }
  EXPECT_FALSE(q.insert(next, 50, oneByte(50)));
  EXPECT_EQ(q.bytes(), 4u);  // nothing of the refused byte is held
  // Filling the hole between two ranges joins them: room for one more.
  EXPECT_TRUE(q.insert(next, 11, std::vector<std::byte>(9)));
  EXPECT_EQ(q.rangeCount(), 3u);
  EXPECT_TRUE(q.insert(next, 50, oneByte(50)));
  const auto ranges = q.sackRanges(3);
  EXPECT_EQ(ranges, (std::vector<ReassemblyQueue::Range>{{50, 51}, {40, 41}, {30, 31}}));
  // Taking the bytes from a range's start forgets that range.
  EXPECT_EQ(q.take(10, [](std::span<const std::byte>) {}), 11u);
  EXPECT_EQ(q.rangeCount(), 3u);
  EXPECT_EQ(q.sackRanges(4).back(), (ReassemblyQueue::Range{30, 31}));
}

TEST(ReassemblyQueue, FootprintCountsWhatIsHeldAndTinyPiecesAreJoined) {
  struct Case {
    const char* name;
    std::size_t pieceSize;
    std::size_t pieces;
    std::size_t stride;  // between piece starts; pieceSize for pieces that touch
  };
  const Case cases[] = {
      {"one-byte pieces that touch", 1, 5000, 1},
      {"full segments that touch", 1460, 40, 1460},
      {"isolated one-byte pieces", 1, 60, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReassemblyQueue q;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      ASSERT_TRUE(q.insert(0, 1 + i * c.stride, std::vector<std::byte>(c.pieceSize)));
    }
    EXPECT_EQ(q.bytes(), c.pieceSize * c.pieces);
    // Every piece and range is charged with its bookkeeping...
    EXPECT_GE(q.footprint(), q.bytes() + ReassemblyQueue::kRangeOverhead * q.rangeCount());
    // ...and bytes that touch cost little more than themselves, however small they came.
    if (c.stride == c.pieceSize) {
      EXPECT_LE(q.footprint(), 2 * q.bytes() + ReassemblyQueue::kPieceOverhead);
      q.take(1, [](std::span<const std::byte>) {});
      EXPECT_EQ(q.footprint(), 0u);
    }
  }
}

}  // namespace
}  // namespace korvel::netstack::tcp
