#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"
#include "native/draxo/core/draxo2/session/sched/tests/sched_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::SchedBench;

std::size_t chunksSent(const streamRef& st) { return st->unacked.size(); }

// One carrier whose queue holds six 5,000-byte chunks (32,768 bytes at no measured rate):
// the control stream, three interactive streams and a bulk stream all have more than that
// to send. The first round gives each one chunk in the order control, interactive, bulk;
// the second round reaches only the control stream before the queue is full. Every
// stream keeps waiting in sendSet.
TEST(ServiceOrder, EachRoundServesControlThenInteractiveThenBulkOneChunkEach) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  std::vector<streamRef> all{b.s->ctrl, b.open(1), b.open(2), b.open(3), b.open(4)};
  all[4]->bulk = true;
  all[4]->sentBytes = PromoteBytes;
  for (const auto& st : all) SchedBench::write(st, 20000, 5000);
  std::lock_guard lock(b.s->mu);
  for (const auto& st : all) b.s->sendSet.add(st);
  b.s->data(b.now());

  const std::vector<std::size_t> want{2, 1, 1, 1, 1};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i]->id);
    EXPECT_EQ(chunksSent(all[i]), want[i]);
    EXPECT_TRUE(b.s->sendSet.has(all[i]));
    EXPECT_EQ(b.s->unackSet.has(all[i]), true);
  }
  EXPECT_EQ(car->inflight, 6 * 5000);
  EXPECT_EQ(all[1]->sentBytes, 5000);
}

TEST(ServiceOrder, BulkStreamWaitsBehindInteractiveOnesWhateverItsId) {
  SchedBench b;
  b.join(20ms);
  const streamRef bulk = b.open(1), chat = b.open(2);
  bulk->bulk = true;
  bulk->sentBytes = PromoteBytes;
  SchedBench::write(bulk, 40000, 5000);
  SchedBench::write(chat, 40000, 5000);
  std::lock_guard lock(b.s->mu);
  b.s->sendSet.add(bulk);
  b.s->sendSet.add(chat);
  b.s->data(b.now());
  // Six chunks fit: rounds of (chat, bulk) three times.
  EXPECT_EQ(chunksSent(chat), 3u);
  EXPECT_EQ(chunksSent(bulk), 3u);
  b.s->sendSet.add(bulk);
  // A queue one chunk short: the interactive stream takes it.
  const carrierRef car = b.s->carriers[0];
  SchedBench::drain(car);
  car->enqueue(testing::bigChunkFrame(32768 - 5028));
  b.s->data(b.now());
  EXPECT_EQ(chunksSent(chat), 4u);
  EXPECT_EQ(chunksSent(bulk), 3u);
}

TEST(ServiceOrder, StreamsWithNothingLeftLeaveTheSendSet) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  car->rateBps = 100e6;  // a roomy queue
  const streamRef st = b.open(1), removed = b.open(2);
  SchedBench::write(st, 3 * MaxChunk);
  SchedBench::write(removed, 1000);
  removed->removed = true;
  std::lock_guard lock(b.s->mu);
  b.s->sendSet.add(st);
  b.s->sendSet.add(removed);
  b.s->data(b.now());
  EXPECT_EQ(chunksSent(st), 3u);
  EXPECT_EQ(st->nextSeq, 3u);
  EXPECT_TRUE(b.s->sendSet.empty());
  EXPECT_TRUE(b.s->unackSet.has(st));
  EXPECT_EQ(chunksSent(removed), 0u);
}

TEST(ServiceOrder, EndMarkFollowsTheDataOnceAndOnly) {
  SchedBench b;
  const carrierRef car = b.join(20ms);
  car->rateBps = 100e6;
  const streamRef st = b.open(6);
  SchedBench::write(st, 1000);
  {
    std::lock_guard sl(st->mu);
    st->closedWrite = true;
  }
  std::lock_guard lock(b.s->mu);
  b.s->sendSet.add(st);
  b.s->data(b.now());
  EXPECT_TRUE(st->finQueued);
  EXPECT_TRUE(st->finSent);
  EXPECT_EQ(st->finSeq, 1u);
  EXPECT_EQ(st->finCar, car);
  EXPECT_EQ(st->finQAt, b.now());
  EXPECT_FALSE(b.s->sendSet.has(st));

  std::vector<outFrame> fins;
  for (auto& f : SchedBench::drain(car)) {
    if (f.t == frameType::fFin) fins.push_back(f);
  }
  ASSERT_EQ(fins.size(), 1u);
  ASSERT_EQ(fins[0].data.size(), 8u);
  EXPECT_EQ(crypto::loadBe32(fins[0].data.view().data()), 6u);
  EXPECT_EQ(crypto::loadBe32(fins[0].data.view().data() + 4), 1u);
  EXPECT_TRUE(fins[0].small);

  // Sent once: a further round sends nothing.
  b.s->sendSet.add(st);
  b.s->data(b.now());
  EXPECT_TRUE(SchedBench::drain(car).empty());
}

TEST(ServiceOrder, RetransmissionsGoFirstAndAvoidTheirLastCarrier) {
  SchedBench b;
  const carrierRef best = b.join(20ms), other = b.join(30ms);
  const streamRef st = b.open(1);
  SchedBench::write(st, 2000, 1000);
  std::lock_guard lock(b.s->mu);
  b.s->sendSet.add(st);
  // Send both chunks, then declare both lost; the first has been acknowledged meanwhile.
  const auto now = b.now();
  b.s->sendOne(st, now);
  b.s->sendOne(st, now);
  ASSERT_EQ(st->unacked.size(), 2u);
  SchedBench::drain(best);
  const chunkRef gone = st->unacked[0], lost = st->unacked[1];
  for (const auto& c : {gone, lost}) {
    c->unset();
    best->inflight -= static_cast<std::int64_t>(c->size());
  }
  st->rtxq = {gone, lost};
  st->unacked.pop_front();
  st->una = 1;

  EXPECT_EQ(b.s->sendOne(st, now), (std::pair<bool, bool>{true, true}));  // dropped, no frame
  EXPECT_EQ(st->rtxq.size(), 1u);
  EXPECT_TRUE(SchedBench::chunksOn(best).empty());
  EXPECT_TRUE(SchedBench::chunksOn(other).empty());

  EXPECT_EQ(b.s->sendOne(st, now), (std::pair<bool, bool>{true, true}));
  EXPECT_TRUE(st->rtxq.empty());
  EXPECT_EQ(lost->rtx, 1);
  EXPECT_EQ(lost->car, other);
  EXPECT_EQ(st->stats.retransmits, 1u);
  EXPECT_EQ(sessionStats::get(b.s->stats.retransmits), 1u);
  const auto frames = SchedBench::chunksOn(other);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].b, 1u);
  EXPECT_TRUE(frames[0].prio);
}

TEST(ServiceOrder, CreditLeavesNoTinyFragments) {
  struct tc {
    std::uint64_t room;
    std::vector<std::size_t> want;  // chunk sizes sent
  };
  for (const auto& c : std::vector<tc>{{3000, {}}, {4096, {4096}}, {5000, {5000}}, {20000, {10000}}}) {
    SCOPED_TRACE(c.room);
    SchedBench b(testing::benchLimits({"credit"}));
    ASSERT_TRUE(b.s->credit);
    b.join(20ms)->rateBps = 100e6;
    const streamRef st = b.open(1);
    SchedBench::write(st, 10000);
    std::lock_guard lock(b.s->mu);
    st->edgeU = st->sentU + c.room;
    b.s->sendSet.add(st);
    b.s->data(b.now());
    std::vector<std::size_t> sent;
    for (const auto& ch : st->unacked) sent.push_back(ch->size());
    EXPECT_EQ(sent, c.want);
    // Still holding data that credit does not cover: the blocked episode has begun.
    if (c.room < 10000) {
      EXPECT_TRUE(b.s->sendSet.has(st));
      EXPECT_EQ(st->blockedAt, b.now());
    }
  }
}

TEST(ServiceOrder, WindowModeHoldsNewDataBeyondThePeerWindow) {
  SchedBench b;
  b.join(20ms)->rateBps = 100e6;
  const streamRef st = b.open(1);
  st->peerWin = 20000;
  SchedBench::write(st, 3 * MaxChunk);
  std::lock_guard lock(b.s->mu);
  b.s->sendSet.add(st);
  b.s->data(b.now());
  // The first chunk goes with nothing unacknowledged; the second would pass the window.
  EXPECT_EQ(chunksSent(st), 1u);
  EXPECT_TRUE(b.s->sendSet.has(st));
}

}  // namespace
}  // namespace korvel::core::draxo2
