#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/sched_constants.h"
#include "native/draxo/core/draxo2/session/sched/tests/sched_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::SchedBench;

TEST(LossTimings, ProbeTimeOutAndReorderWindowOfACarrier) {
  struct tc {
    time::Duration srtt, rttvar, minrtt;
    time::Duration pto, reoWnd;
  };
  const std::vector<tc> cases{
      {20ms, 2ms, 16ms, 50ms, 5ms},
      {0ms, 0ms, 0ms, 210ms, 5ms},  // no sample: srtt taken as 100 ms
      {3ms, 1ms, 2ms, 20ms, 5ms},   // the 20 ms floor
      {80ms, 30ms, 40ms, 170ms, 60ms},
      {80ms, 4ms, 60ms, 170ms, 15ms},
  };
  SchedBench b;
  const carrierRef c = b.join();
  for (const auto& t : cases) {
    c->srtt = t.srtt;
    c->rttvar = t.rttvar;
    c->minrtt = t.minrtt;
    EXPECT_EQ(c->pto(), t.pto);
    EXPECT_EQ(c->reoWnd(), t.reoWnd);
  }
}

// A carrier at srtt 20 ms, rttvar 2 ms, minrtt 16 ms (pto 50 ms, reordering window 5 ms)
// and a second one the copies can go to.
class Recovery : public ::testing::Test {
 protected:
  SchedBench b;
  carrierRef slow = b.join(), spare = b.join(30ms);
  streamRef st = b.open(1);

  void SetUp() override {
    slow->srtt = 20ms;
    slow->rttvar = 2ms;
    slow->minrtt = 16ms;
    sessionStats::add(b.s->stats.bytesOut, 10 << 20);
  }
  // A chunk in flight on `slow`, written `ago` before now (not written when zero).
  chunkRef sent(std::uint32_t seq, time::Duration ago, std::size_t n = 1000) {
    auto ch = std::make_shared<chunk>();
    ch->seq = seq;
    ch->data = draxo::PayloadBuffer::copyOf(crypto::Bytes(n, 9));
    ch->car = slow;
    ch->inflight = true;
    ch->on = slow.get();
    ch->sentAt = b.now() - ago;
    if (ago > time::Duration::zero()) ch->wrote = b.s->nanosAt(b.now() - ago);
    slow->inflight += static_cast<std::int64_t>(n);
    st->unacked.push_back(ch);
    st->unackedB += static_cast<std::int64_t>(n);
    return ch;
  }
  std::size_t recoverNow() {
    std::lock_guard lock(b.s->mu);
    b.s->recover(st, b.now());
    return SchedBench::chunksOn(spare).size();
  }
};

TEST_F(Recovery, ChunkWrittenBeforeAnAcknowledgedOneIsCopiedOncePerFourPTOs) {
  st->progressAt = b.now() - 10ms;  // the head has moved lately: only the timing rule applies
  const chunkRef ch = sent(0, 30ms);
  st->rackWrote = b.s->nanosAt(b.now() - 10ms);  // a chunk written later was acknowledged

  ASSERT_EQ(recoverNow(), 1u);  // 30 ms > 20 ms + 5 ms
  EXPECT_TRUE(ch->hedged);
  EXPECT_EQ(ch->copyAt, b.now());
  EXPECT_EQ(ch->copyOf, st);
  EXPECT_EQ(st->recoveryB, 1000);
  EXPECT_EQ(sessionStats::get(b.s->stats.recoveryCopies), 1u);
  EXPECT_EQ(sessionStats::get(b.s->stats.recoveryBytes), 1028u);
  EXPECT_EQ(spare->lastUse, b.now());
  // The transmission stays with its carrier.
  EXPECT_EQ(ch->car, slow);
  EXPECT_TRUE(ch->inflight);
  EXPECT_EQ(spare->inflight, 0);

  b.clock.advance(199ms);
  st->progressAt = b.now();
  EXPECT_EQ(recoverNow(), 0u);
  b.clock.advance(2ms);
  EXPECT_EQ(recoverNow(), 1u);
  EXPECT_EQ(st->recoveryB, 1000);  // counted once
  EXPECT_EQ(sessionStats::get(b.s->stats.recoveryCopies), 2u);
}

TEST_F(Recovery, WhatIsNotLate) {
  struct tc {
    std::string name;
    time::Duration written;  // ago; 0: not yet written
    bool rackLater;          // a later-written chunk was acknowledged
    bool spareUsable = true;
  };
  const std::vector<tc> cases{
      {"within srtt + reordering window", 24ms, true},
      {"nothing later acknowledged", 30ms, false},
      {"not written yet", 0ms, true},
      {"no other carrier", 30ms, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    st->unacked.clear();
    st->progressAt = b.now();
    spare->draining = !c.spareUsable;
    sent(0, c.written);
    st->rackWrote = c.rackLater ? b.s->nanosAt(b.now() - 1ms) : 0;
    EXPECT_EQ(recoverNow(), 0u);
    EXPECT_EQ(st->recoveryB, 0);
  }
}

// The head chunk is copied after a probe time-out without progress, even when nothing
// later was acknowledged: here 2 × 20 ms + 10 ms = 50 ms.
TEST_F(Recovery, HeadWithoutProgressIsCopiedAfterAProbeTimeOut) {
  st->progressAt = b.now() - 1s;
  sent(0, 49ms);
  sent(1, 60ms);  // not the head, and no acknowledgement pattern: never copied here
  EXPECT_EQ(recoverNow(), 0u);
  b.clock.advance(2ms);
  const auto copies = [&] {
    std::lock_guard lock(b.s->mu);
    b.s->recover(st, b.now());
    return SchedBench::chunksOn(spare);
  }();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].b, 0u);
  EXPECT_TRUE(copies[0].hedge);
  EXPECT_TRUE(copies[0].prio);
  EXPECT_EQ(copies[0].a, 1u);
}

// At most 64 KiB of a stream's data has a copy outstanding at once.
TEST_F(Recovery, OutstandingCopiesPerStreamAreBounded) {
  spare->rateBps = 100e6;
  st->progressAt = b.now();
  for (std::uint32_t i = 0; i < 10; ++i) sent(i, 100ms, MaxChunk);
  st->rackWrote = b.s->nanosAt(b.now());
  EXPECT_EQ(recoverNow(), 4u);  // 4 × 16,384 = 65,536
  EXPECT_EQ(st->recoveryB, 65536);
  b.clock.advance(1s);
  EXPECT_EQ(recoverNow(), 0u);
}

TEST(RecoveryBudget, PerSecondWindowCountsRefusedCopiesToo) {
  SchedBench b;
  sessionStats::add(b.s->stats.bytesOut, 100 << 20);
  EXPECT_TRUE(b.s->recoveryAllowed(131072));
  EXPECT_FALSE(b.s->recoveryAllowed(1));
  b.clock.advance(1001ms);
  EXPECT_TRUE(b.s->recoveryAllowed(131000));
  EXPECT_FALSE(b.s->recoveryAllowed(100));  // refused, and counted
  EXPECT_FALSE(b.s->recoveryAllowed(1));
  b.clock.advance(1001ms);
  EXPECT_TRUE(b.s->recoveryAllowed(131072));
}

// Duplicates and copies together stay within 1/33 of all bytes moved plus 64 KiB: after
// 3.3 MB, 100,000 + 65,536 bytes. A refusal here does not count in the per-second window.
TEST(RecoveryBudget, ExtraBytesStayWithinAThirtyThirdOfTraffic) {
  SchedBench b;
  sessionStats::add(b.s->stats.bytesOut, 2000000);
  sessionStats::add(b.s->stats.bytesIn, 1300000);
  sessionStats::add(b.s->stats.dupBytes, 100000);
  sessionStats::add(b.s->stats.recoveryBytes, 65536 - 1000);
  EXPECT_FALSE(b.s->recoveryAllowed(1001));
  EXPECT_EQ(b.s->recWinBytes.load(), 0);
  EXPECT_TRUE(b.s->recoveryAllowed(1000));
  EXPECT_EQ(b.s->recWinBytes.load(), 1000);
}

}  // namespace
}  // namespace korvel::core::draxo2
