#include <gtest/gtest.h>

#include <vector>

#include "native/draxo/core/draxo2/session/carriers/tests/carrier_bench.h"

namespace korvel::core::draxo2 {
namespace {

using testing::ackFor;
using testing::CarrierBench;
using testing::frameOf;
using testing::latencyDgram;

std::vector<frameType> typesOf(const std::vector<outFrame>& batch) {
  std::vector<frameType> types;
  for (const outFrame& f : batch) types.push_back(f.t);
  return types;
}

class CarrierQueue : public ::testing::Test {
 protected:
  CarrierBench bench;
  std::shared_ptr<carrier> c = bench.make();
  std::vector<outFrame> batch;
};

TEST_F(CarrierQueue, AckOfTheSameStreamReplacesTheQueuedOneInPlace) {
  ASSERT_TRUE(c->enqueue(ackFor(7, 40)));
  ASSERT_TRUE(c->enqueue(ackFor(9, 40)));
  outFrame newer = ackFor(7, 60);
  newer.t = frameType::fAck2;
  ASSERT_TRUE(c->enqueue(newer));
  EXPECT_EQ(c->qBytes, 100);
  EXPECT_EQ(c->qSmall, 100);

  const std::int64_t small = c->take(batch);
  ASSERT_EQ(batch.size(), 2u);
  // The newer ACK of stream 7, at the older one's place ahead of stream 9's.
  EXPECT_EQ(batch[0].a, 7u);
  EXPECT_EQ(batch[0].t, frameType::fAck2);
  EXPECT_EQ(batch[0].size(), 60);
  EXPECT_EQ(batch[1].a, 9u);
  EXPECT_EQ(small, 100);
  EXPECT_EQ(c->qBytes, 0);
  EXPECT_EQ(c->inWrite.load(), 100);
  EXPECT_TRUE(c->acks.empty());
  EXPECT_TRUE(c->ackOrder.empty());
}

TEST_F(CarrierQueue, ProbesKeepOneOfEachAndGoFirst) {
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 1000, 5)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fDgram, 100, 3)));
  ASSERT_TRUE(c->enqueue(latencyDgram(100)));
  ASSERT_TRUE(c->enqueue(ackFor(5, 40)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 36, 5)));
  outFrame probe = frameOf(frameType::fProbe, 36);
  probe.b = 1;
  ASSERT_TRUE(c->enqueue(probe));
  probe.b = 2;
  ASSERT_TRUE(c->enqueue(probe));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fProbeAck, 36)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fProbeAck, 44)));
  EXPECT_EQ(c->qBytes, 1000 + 100 + 100 + 40 + 36 + 36 + 44);

  c->take(batch);
  EXPECT_EQ(typesOf(batch), (std::vector<frameType>{frameType::fProbeAck, frameType::fProbe, frameType::fFin,
                                                    frameType::fAck, frameType::fDgram, frameType::fDgram,
                                                    frameType::fChunk}));
  EXPECT_EQ(batch[0].size(), 44);  // the newer probe answer
  EXPECT_EQ(batch[1].b, 2u);       // the newer probe
  EXPECT_TRUE(batch[4].latency);   // latency before the other datagrams
  EXPECT_FALSE(batch[5].latency);
  EXPECT_EQ(c->qBytes, 0);
}

TEST_F(CarrierQueue, BatchStopsAtWriteBatchButTakesOneFrameWhenEmpty) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 10028)));
  // 10,028 × 3 is still below 32,768, so the fourth frame joins; then the batch is full.
  c->take(batch);
  EXPECT_EQ(batch.size(), 4u);
  c->take(batch);
  EXPECT_EQ(batch.size(), 1u);

  // A 60,000-byte datagram alone is one batch although it exceeds writeBatch.
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fDgram, 60000 + 28)));
  c->take(batch);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].size(), 60028);
  EXPECT_EQ(c->inWrite.load(), 60028);

  // Behind a full batch of control frames, the datagram waits for the next batch.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 10028)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fDgram, 128)));
  c->take(batch);
  EXPECT_EQ(typesOf(batch), std::vector<frameType>(4, frameType::fFin));
  c->take(batch);
  EXPECT_EQ(typesOf(batch), std::vector<frameType>{frameType::fDgram});
  c->take(batch);
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(c->inWrite.load(), 0);
}

TEST_F(CarrierQueue, WaitingBulkGoesFirstAfterBulkTurnBytesOfOtherTraffic) {
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 1000, 5)));
  // Three latency frames of 16,028 bytes fill a batch each round (48,084 bytes), and
  // every one of them is taken while the bulk frame waits.
  int round = 0;
  for (; round < 10; ++round) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->enqueue(latencyDgram(16028)));
    c->take(batch);
    if (batch.front().t == frameType::fChunk) break;
    EXPECT_EQ(batch.size(), 3u);
  }
  // After 96,168 bytes the debt is below 98,304; after 144,252 it is not.
  EXPECT_EQ(round, 3);
  ASSERT_FALSE(batch.empty());
  EXPECT_EQ(batch.front().t, frameType::fChunk);
  EXPECT_EQ(c->bulkDebt, 0);
}

TEST_F(CarrierQueue, LatencyWithoutWaitingBulkBuildsNoDebt) {
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(c->enqueue(latencyDgram(16028)));
    c->take(batch);
  }
  EXPECT_EQ(c->bulkDebt, 0);
}

TEST_F(CarrierQueue, WriterCapRefusesSmallFramesButNeverChunks) {
  // 64 small frames of 16,384 accounted bytes: exactly the 1 MiB cap, all accepted.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 16384)));
  EXPECT_EQ(c->qSmall, writerCap);
  EXPECT_FALSE(c->enqueue(frameOf(frameType::fDgram, 128, 3)));
  EXPECT_EQ(c->drops.load(), 1u);
  EXPECT_TRUE(c->enqueue(frameOf(frameType::fChunk, 16412, 5)));
  EXPECT_EQ(c->qSmall, writerCap);
  EXPECT_EQ(c->qBytes, writerCap + 16412);
  EXPECT_EQ(c->drops.load(), 1u);
}

TEST_F(CarrierQueue, ReplacementOverTheCapKeepsTheOldFrame) {
  ASSERT_TRUE(c->enqueue(ackFor(7, 40)));
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 16384)));
  // A larger ACK for stream 7 may reach the cap but not pass it: refused one byte over,
  // and the old one stays queued.
  EXPECT_FALSE(c->enqueue(ackFor(7, 16385)));
  EXPECT_EQ(c->drops.load(), 1u);
  ASSERT_EQ(c->acks.size(), 1u);
  EXPECT_EQ(c->acks.at(7).size(), 40);
  // A smaller replacement always fits.
  EXPECT_TRUE(c->enqueue(ackFor(7, 30)));
  EXPECT_EQ(c->acks.at(7).size(), 30);
  EXPECT_EQ(c->qSmall, 63 * 16384 + 30);
}

TEST_F(CarrierQueue, DropQueuedEmptiesEverySlotAndQueue) {
  ASSERT_TRUE(c->enqueue(ackFor(7, 40)));
  ASSERT_TRUE(c->enqueue(ackFor(8, 40)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fProbe, 36)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fProbeAck, 36)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 36)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 1028, 5)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fDgram, 128, 3)));
  EXPECT_EQ(c->dropQueued(), 7);
  EXPECT_EQ(c->qBytes, 0);
  EXPECT_EQ(c->qSmall, 0);  // the chunk never counted as small
  EXPECT_FALSE(c->probe);
  EXPECT_FALSE(c->probeAck);
  EXPECT_TRUE(c->acks.empty());
  EXPECT_TRUE(c->ackOrder.empty());
  c->take(batch);
  EXPECT_TRUE(batch.empty());
  // An ACK for a stream whose ACK was dropped queues afresh.
  ASSERT_TRUE(c->enqueue(ackFor(7, 40)));
  EXPECT_EQ(c->ackOrder.size(), 1u);
}

TEST_F(CarrierQueue, QueuedCountsTheBatchInWriteUntilTheWriterIsDone) {
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 100)));
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 1000, 5)));
  EXPECT_EQ(c->queued(), 1100);
  c->take(batch);
  EXPECT_EQ(c->qBytes, 0);
  EXPECT_EQ(c->queued(), 1100);  // in the write
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 50)));
  EXPECT_EQ(c->queued(), 1150);
}

TEST_F(CarrierQueue, EnqueueWakesTheWriter) {
  EXPECT_FALSE(c->wake.pending());
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 100)));
  EXPECT_TRUE(c->wake.pending());
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 100)));  // coalesces
  EXPECT_TRUE(c->wake.tryConsume());
  EXPECT_FALSE(c->wake.pending());
  // A refused frame does not wake it.
  c->dropQueued();
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(c->enqueue(frameOf(frameType::fFin, 16384)));
  c->wake.tryConsume();
  EXPECT_FALSE(c->enqueue(frameOf(frameType::fFin, 100)));
  EXPECT_FALSE(c->wake.pending());
}

TEST(CarrierQueueLimit, RateTimesQueueDelayWithAFloor) {
  CarrierBench bench;
  auto c = bench.make();
  EXPECT_EQ(c->queueLimit(), chunkQueueFloor);
  c->rateBps = 100000;  // 15,000 bytes in 150 ms: below the floor
  EXPECT_EQ(c->queueLimit(), chunkQueueFloor);
  c->rateBps = 1e6;
  EXPECT_EQ(c->queueLimit(), 150000);
  c->rateBps = 1234567.9;
  EXPECT_EQ(c->queueLimit(), 185185);  // truncated
}

class DeviceQueueRoom : public ::testing::Test {
 protected:
  CarrierBench bench;
  bool room(std::int64_t n) {
    std::lock_guard lock(bench.s->mu);
    return bench.s->deviceQueueRoom(n);
  }
};

TEST_F(DeviceQueueRoom, NoMeasuredCarrierLeavesTheFloor) {
  auto a = bench.join();
  auto b = bench.join();
  ASSERT_TRUE(a->enqueue(frameOf(frameType::fChunk, 30000, 5)));
  ASSERT_TRUE(b->enqueue(frameOf(frameType::fChunk, 30000, 5)));
  EXPECT_TRUE(room(5536));
  EXPECT_FALSE(room(5537));
}

TEST_F(DeviceQueueRoom, UnmeasuredCarriersCountAtTheMeanRate) {
  auto a = bench.join();
  auto b = bench.join();
  auto c = bench.join();
  a->rateBps = 1e6;
  b->rateBps = 3e6;
  // (4e6 + 1 × 4e6 / 2) × 0.15 s = 900,000 bytes.
  ASSERT_TRUE(c->enqueue(frameOf(frameType::fChunk, 100000, 5)));
  EXPECT_TRUE(room(800000));
  EXPECT_FALSE(room(800001));
}

TEST_F(DeviceQueueRoom, DeadAndHeldCarriersAreLeftOut) {
  auto a = bench.join();
  auto dead = bench.join();
  auto held = bench.join(/*standby=*/true);
  a->rateBps = 1e6;  // 150,000 bytes
  dead->rateBps = 1e9;
  held->rateBps = 1e9;
  ASSERT_TRUE(dead->enqueue(frameOf(frameType::fChunk, 100000, 5)));
  ASSERT_TRUE(held->enqueue(frameOf(frameType::fChunk, 100000, 5)));
  {
    std::lock_guard lock(bench.s->mu);
    dead->dead = true;
  }
  EXPECT_TRUE(room(150000));
  EXPECT_FALSE(room(150001));
  // Once active the standby carrier counts, its queue and its rate.
  {
    std::lock_guard lock(bench.s->mu);
    held->active = true;
  }
  EXPECT_TRUE(room(1000000));
}

TEST_F(DeviceQueueRoom, CarrierRoomNeedsBothLimits) {
  auto a = bench.join();
  auto b = bench.join();
  // Per carrier: the 32,768 floor; session-wide: the 65,536 floor.
  ASSERT_TRUE(b->enqueue(frameOf(frameType::fChunk, 40000, 5)));
  std::lock_guard lock(bench.s->mu);
  EXPECT_TRUE(a->queueRoom(25536));
  EXPECT_FALSE(a->queueRoom(25537));  // the session is full first
  EXPECT_FALSE(b->queueRoom(1));      // b itself is past its limit
}

}  // namespace
}  // namespace korvel::core::draxo2
