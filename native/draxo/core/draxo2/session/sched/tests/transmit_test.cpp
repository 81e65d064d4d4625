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

chunkRef chunkOf(std::uint32_t seq, std::size_t n, int rtx = 0) {
  auto ch = std::make_shared<chunk>();
  ch->seq = seq;
  ch->data = draxo::PayloadBuffer::copyOf(crypto::Bytes(n, 0x33));
  ch->rtx = rtx;
  return ch;
}

TEST(Transmit, TimeOutIsTheLargestEstimateBackedOffPerEarlierSend) {
  struct tc {
    std::string name;
    time::Duration rtt;  // first sample of the carrier; 0: none
    int rtx;
    time::Duration want;
  };
  const std::vector<tc> cases{
      {"no sample: the carrier's 250 ms", 0ms, 0, 250ms},
      {"third send: × 3/2 × 3/2", 0ms, 2, 562500us},
      {"seventh send: (3/2)^4 and no more", 0ms, 6, 1265625us},
      {"80 ms sample: rto 275 ms", 80ms, 0, 275ms},
      {"fast path: the 200 ms floor", 10ms, 0, 200ms},
      {"clamped rto: srtt + 4 × rttvar", 2s, 0, 6s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedBench b;
    const carrierRef car = b.join(c.rtt);
    const streamRef st = b.open(1);
    const chunkRef ch = chunkOf(0, 100, c.rtx);
    std::lock_guard lock(b.s->mu);
    b.s->transmit(st, ch, car, b.now());
    EXPECT_EQ(ch->rto, c.want);
    EXPECT_EQ(ch->deadline, b.now() + c.want);
  }
}

TEST(Transmit, AccountsTheChunkOnItsCarrierAndQueuesItsFrame) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  const streamRef bulk = b.open(5);
  bulk->bulk = true;
  bulk->sentBytes = 300000;
  bulk->gen = 3;
  const chunkRef first = chunkOf(7, 1000);
  const chunkRef again = chunkOf(8, 500, 1);
  {
    std::lock_guard lock(b.s->mu);
    b.clock.advance(5ms);
    b.s->transmit(bulk, first, car, b.now());
    b.s->transmit(bulk, again, car, b.now());
  }
  EXPECT_TRUE(first->inflight);
  EXPECT_EQ(first->car, car);
  EXPECT_EQ(first->on.load(), car.get());
  EXPECT_EQ(first->sentAt, b.now());
  EXPECT_EQ(car->inflight, 1500);
  EXPECT_EQ(car->lastUse, b.now());
  EXPECT_EQ(car->oweSince, b.now());
  EXPECT_EQ(sessionStats::get(b.s->stats.bytesOut), 1500u + 2 * 28);
  EXPECT_EQ(b.s->monoAt(b.s->bulkAt.load()), b.now());
  EXPECT_EQ(b.s->interactiveAt.load(), 0);

  const auto frames = SchedBench::chunksOn(car);
  ASSERT_EQ(frames.size(), 2u);
  // A resent bulk chunk goes with interactive priority, ahead of new bulk data.
  EXPECT_EQ(frames[0].b, 8u);
  EXPECT_TRUE(frames[0].prio);
  EXPECT_EQ(frames[1].a, 5u);
  EXPECT_EQ(frames[1].b, 7u);
  EXPECT_EQ(frames[1].c, 3u);
  EXPECT_FALSE(frames[1].prio);
  EXPECT_EQ(frames[1].ch, first);
  EXPECT_FALSE(frames[1].hedge);
}

// Hedge copies of small early chunks: the second-best carrier gets the same frame marked
// as a hedge; the chunk stays accounted on the first carrier only.
TEST(Transmit, HedgesSmallEarlyChunksWhileBulkDataRuns) {
  struct tc {
    std::string name;
    std::size_t size = 1500;
    bool dupFeature = true;
    bool duplicate = true;
    bool bulkLately = true;
    std::function<void(const streamRef&)> streamSetup;
    bool want = true;
  };
  const std::vector<tc> cases{
      {"small chunk, bulk 300 ms ago", 1500, true, true, true, nullptr, true},
      {"3,000 bytes", 3000, true, true, true, nullptr, false},
      {"2,048 bytes", 2048, true, true, true, nullptr, true},
      {"not negotiated", 1500, false, true, true, nullptr, false},
      {"not configured", 1500, true, false, true, nullptr, false},
      {"calm healthy path", 1500, true, true, false, nullptr, false},
      {"past PromoteBytes", 1500, true, true, true, [](const streamRef& st) { st->sentBytes = PromoteBytes + 1; }, false},
      {"retransmission", 1500, true, true, true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = testing::benchConfig();
    cfg.Duplicate = c.duplicate;
    SchedBench b(testing::benchLimits(c.dupFeature ? std::vector<std::string>{"dgram-dup"} : std::vector<std::string>{}),
                 cfg);
    const carrierRef best = b.join(20ms), third = b.join(40ms), second = b.join(30ms);
    const streamRef st = b.open(1);
    st->sentBytes = static_cast<std::int64_t>(c.size);
    if (c.streamSetup) c.streamSetup(st);
    b.clock.advance(10s);
    if (c.bulkLately) b.s->bulkAt = b.s->nanosAt(b.now() - 300ms);
    const chunkRef ch = chunkOf(0, c.size, c.name == "retransmission" ? 1 : 0);
    {
      std::lock_guard lock(b.s->mu);
      b.s->transmit(st, ch, best, b.now());
    }
    EXPECT_EQ(SchedBench::chunksOn(best).size(), 1u);
    EXPECT_TRUE(SchedBench::chunksOn(third).empty());
    const auto copies = SchedBench::chunksOn(second);
    EXPECT_EQ(copies.size(), c.want ? 1u : 0u);
    EXPECT_EQ(ch->hedged, c.want);
    EXPECT_EQ(sessionStats::get(b.s->stats.hedgedChunks), c.want ? 1u : 0u);
    EXPECT_EQ(sessionStats::get(b.s->stats.dupBytes), c.want ? c.size + 28 : 0u);
    EXPECT_EQ(best->inflight, static_cast<std::int64_t>(c.size));
    EXPECT_EQ(second->inflight, 0);
    if (c.want && copies.size() == 1) {
      EXPECT_TRUE(copies[0].hedge);
      EXPECT_EQ(copies[0].ch, ch);
      EXPECT_EQ(second->lastUse, b.now());
    }
  }
}

// Hedge copies draw on the session's duplicate allowance: at most 16,384 bytes a second.
TEST(Transmit, HedgeCopiesStayWithinTheDuplicateAllowance) {
  Config cfg = testing::benchConfig();
  cfg.Duplicate = true;
  SchedBench b(testing::benchLimits({"dgram-dup"}), cfg);
  const carrierRef best = b.join(20ms), second = b.join(30ms);
  best->rateBps = second->rateBps = 100e6;
  sessionStats::add(b.s->stats.bytesOut, 10 << 20);
  const streamRef st = b.open(1);
  b.clock.advance(10s);
  b.s->bulkAt = b.s->nanosAt(b.now());
  const auto sendOne = [&](std::uint32_t seq) {
    std::lock_guard lock(b.s->mu);
    b.s->transmit(st, chunkOf(seq, 1500), best, b.now());
  };
  for (std::uint32_t i = 0; i < 11; ++i) sendOne(i);
  // Ten copies of 1,528 bytes fit in the second; the eleventh would pass 16,384.
  EXPECT_EQ(SchedBench::chunksOn(second).size(), 10u);
  EXPECT_EQ(sessionStats::get(b.s->stats.hedgedChunks), 10u);
  EXPECT_EQ(sessionStats::get(b.s->stats.dupBytes), 15280u);
  b.clock.advance(1001ms);
  b.s->bulkAt = b.s->nanosAt(b.now());
  sendOne(11);
  EXPECT_EQ(SchedBench::chunksOn(second).size(), 1u);
}

// A pinned stream never gets hedge copies, and the control stream is hedged on a calm
// path only when HedgeControl asks for it.
TEST(Transmit, HedgeRulesForPinnedAndControlStreams) {
  Config cfg = testing::benchConfig();
  cfg.Duplicate = true;
  cfg.HedgeControl = true;
  SchedBench b(testing::benchLimits({"dgram-dup"}), cfg);
  const carrierRef one = b.join(20ms), two = b.join(30ms);
  const streamRef pinned = b.open(3);
  b.clock.advance(10s);
  {
    std::lock_guard lock(b.s->mu);
    b.s->setPinned(pinned, one);
    b.s->bulkAt = b.s->nanosAt(b.now() - 100ms);
    b.s->transmit(pinned, chunkOf(0, 100), one, b.now());
    EXPECT_TRUE(SchedBench::chunksOn(two).empty());
    b.s->bulkAt = 0;
    b.s->transmit(b.s->ctrl, chunkOf(0, 100), one, b.now());
  }
  const auto copies = SchedBench::chunksOn(two);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].a, 0u);
  EXPECT_TRUE(copies[0].hedge);
}

}  // namespace
}  // namespace korvel::core::draxo2
