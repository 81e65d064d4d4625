#include <gtest/gtest.h>

#include <vector>

#include "native/draxo/core/draxo2/session/sched/tests/sched_bench.h"
#include "native/draxo/core/draxo2/wire/ack.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::SchedBench;

std::vector<outFrame> acksOn(const carrierRef& c) {
  std::vector<outFrame> out;
  for (auto& f : SchedBench::drain(c)) {
    if (f.isAck()) out.push_back(f);
  }
  return out;
}

draxo::PayloadBuffer bytes(std::size_t n) { return draxo::PayloadBuffer::copyOf(crypto::Bytes(n, 1)); }

// After the last data chunk, a stream repeats its acknowledgement twice while idle: at
// 150 ms and at 600 ms, then leaves the watch.
TEST(Acks, IdleShotsAfterTheLastChunk) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  const streamRef st = b.open(1);
  const auto t0 = b.now();
  struct step {
    time::Duration at;
    std::size_t acks;
  };
  const std::vector<step> steps{{0ms, 1}, {100ms, 0}, {160ms, 1}, {400ms, 0}, {599ms, 0}, {601ms, 1}, {2s, 0}};
  {
    std::lock_guard lock(b.s->mu);
    ASSERT_TRUE(st->onChunk(0, 1, bytes(100), t0));
    b.s->ackSet.add(st);  // as the frame dispatch does for an accepted chunk
  }
  for (const auto& s : steps) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(s.at).count());
    {
      std::lock_guard lock(b.s->mu);
      b.s->acks(t0 + s.at);
    }
    const auto sent = acksOn(car);
    ASSERT_EQ(sent.size(), s.acks);
    if (!sent.empty()) {
      auto a = parseAckFrame(sent[0].t, sent[0].data.view());
      ASSERT_TRUE(a.ok());
      EXPECT_EQ(a.value().cum, 1u);
      EXPECT_EQ(a.value().stream, 1u);
    }
  }
  std::lock_guard lock(b.s->mu);
  EXPECT_FALSE(b.s->ackWatch.has(st));
  EXPECT_EQ(st->ackShots, 2);
}

// Out-of-order data keeps the acknowledgement coming every 100 ms while the gap lasts.
TEST(Acks, OutOfOrderDataRepeatsTheAckEvery100ms) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  const streamRef st = b.open(1);
  const auto t0 = b.now();
  std::lock_guard lock(b.s->mu);
  ASSERT_TRUE(st->onChunk(1, 1, bytes(100), t0));  // sequence 0 missing
  b.s->ackSet.add(st);
  b.s->acks(t0);
  ASSERT_EQ(acksOn(car).size(), 1u);
  b.s->acks(t0 + 90ms);
  EXPECT_EQ(acksOn(car).size(), 0u);
  b.s->acks(t0 + 101ms);  // also the first idle shot's time: one acknowledgement
  const auto sent = acksOn(car);
  ASSERT_EQ(sent.size(), 1u);
  auto a = parseAckFrame(sent[0].t, sent[0].data.view());
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value().cum, 0u);
  ASSERT_EQ(a.value().sack.size(), 1u);
  EXPECT_EQ(a.value().sack[0], (sackRange{1, 2}));
  b.s->acks(t0 + 205ms);
  EXPECT_EQ(acksOn(car).size(), 1u);
  EXPECT_TRUE(b.s->ackWatch.has(st));
}

// Without a carrier the acknowledgement stays owed and watched, and goes out once one is back.
TEST(Acks, OwedWithoutACarrierAndSentLater) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  car->dead = true;
  const streamRef st = b.open(1);
  std::lock_guard lock(b.s->mu);
  b.s->ackSet.add(st);
  b.s->acks(b.now());
  EXPECT_TRUE(st->ackPending);
  EXPECT_TRUE(b.s->ackWatch.has(st));
  EXPECT_TRUE(b.s->ackSet.empty());
  car->dead = false;
  b.s->acks(b.now());
  EXPECT_FALSE(st->ackPending);
  EXPECT_EQ(st->lastAckAt, b.now());
  EXPECT_EQ(acksOn(car).size(), 1u);
}

// With credit, every acknowledgement is copied on a second carrier (the credit it carries
// must not wait for one slow path); not in window mode, not with NoAckCopies, and not when
// the session has only one usable carrier.
TEST(Acks, CreditAcknowledgementsAreCopiedOnASecondCarrier) {
  struct tc {
    const char* name;
    bool credit;
    bool noCopies;
    bool secondUsable;
    bool want;
  };
  const std::vector<tc> cases{
      {"credit", true, false, true, true},
      {"window mode", false, false, true, false},
      {"NoAckCopies", true, true, true, false},
      {"one usable carrier", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = testing::benchConfig();
    cfg.NoAckCopies = c.noCopies;
    SchedBench b(testing::benchLimits(c.credit ? std::vector<std::string>{"credit"} : std::vector<std::string>{}), cfg);
    const carrierRef first = b.join(20ms), second = b.join(30ms);
    second->draining = !c.secondUsable;
    const streamRef st = b.open(1);
    std::lock_guard lock(b.s->mu);
    b.s->ackSet.add(st);
    b.s->acks(b.now());
    const auto one = acksOn(first), two = acksOn(second);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].t, c.credit ? frameType::fAck2 : frameType::fAck);
    EXPECT_EQ(two.size(), c.want ? 1u : 0u);
    if (c.want && !two.empty()) {
      EXPECT_EQ(two[0].data.view().size(), one[0].data.view().size());
    }
    EXPECT_EQ(sessionStats::get(b.s->stats.ackCopies), c.want ? 1u : 0u);
  }
}

// A session edge that moved without stream traffic is acknowledged on the control stream.
TEST(Acks, SessionAckGoesOutOnTheControlStream) {
  SchedBench b(testing::benchLimits({"credit"}));
  const carrierRef car = b.join(20ms);
  std::lock_guard lock(b.s->mu);
  b.s->sessAck = true;
  b.s->acks(b.now());
  EXPECT_FALSE(b.s->sessAck);
  const auto sent = acksOn(car);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].a, 0u);
}

}  // namespace
}  // namespace korvel::core::draxo2
