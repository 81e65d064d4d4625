// The pieces of loss recovery: SACK scoreboard, RTT estimator, NewReno, reassembly queue.

#include "lib/netstack/tcp/new_reno.h"
#include "lib/netstack/tcp/reassembly_queue.h"
#include "lib/netstack/tcp/rtt_estimator.h"
#include "lib/netstack/tcp/sack_scoreboard.h"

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
}

TEST(NewReno, SlowStartAvoidanceRecoveryAndTimeout) {
  const std::uint32_t mss = 1000;
  NewReno cc(mss);
  EXPECT_EQ(cc.cwnd(), 10 * mss);
  cc.onAck(mss, 1000, 0);
  EXPECT_EQ(cc.cwnd(), 11 * mss);  // slow start: one MSS per ACKed MSS
  cc.enterRecovery(20 * mss, 50000);
  EXPECT_TRUE(cc.inRecovery());
  EXPECT_EQ(cc.ssthresh(), 10 * mss);
  EXPECT_EQ(cc.cwnd(), 13 * mss);
  cc.onDuplicateAck();
  EXPECT_EQ(cc.cwnd(), 14 * mss);
  EXPECT_TRUE(cc.onAck(2 * mss, 30000, 10 * mss));  // partial: below recover
  EXPECT_TRUE(cc.inRecovery());
  EXPECT_FALSE(cc.mayEnterRecovery(30000));
  EXPECT_FALSE(cc.onAck(5 * mss, 50000, 4 * mss));  // full ACK ends recovery
  EXPECT_FALSE(cc.inRecovery());
  EXPECT_EQ(cc.cwnd(), 5 * mss);  // min(ssthresh, flight + MSS)
  // Congestion avoidance: one MSS per window's worth of ACKs.
  NewReno ca(mss);
  ca.onTimeout(4 * mss, 100);
  EXPECT_EQ(ca.cwnd(), mss);
  EXPECT_EQ(ca.ssthresh(), 2 * mss);
  EXPECT_FALSE(ca.mayEnterRecovery(100));  // data sent before the time-out
  EXPECT_TRUE(ca.mayEnterRecovery(101));
  ca.onAck(mss, 101, 0);
  EXPECT_EQ(ca.cwnd(), 2 * mss);
  ca.onAck(mss, 102, 0);
  EXPECT_EQ(ca.cwnd(), 2 * mss);
  ca.onAck(mss, 103, 0);
  EXPECT_EQ(ca.cwnd(), 3 * mss);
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
