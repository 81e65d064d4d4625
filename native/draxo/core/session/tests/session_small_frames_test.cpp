#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "native/draxo/core/session/received_stream.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

// What one received chunk costs in memory: its storage, the storage's bookkeeping and the
// queue entry.
std::size_t heldBy(const PayloadBuffer& bytes) {
  return bytes.capacity() + sizeof(detail::PayloadStorage) + sizeof(chunk);
}

constexpr std::uint32_t kFlowWindow = 262144;

struct FramePattern {
  std::string name;
  // Payload sizes sent in turn until the flow's credit is spent.
  std::vector<std::size_t> sizes;
  // What the flow may hold, as a share of the credit the node spent.
  double heldPerCredit;
};

class SmallFramesTest : public SessionFixture, public ::testing::WithParamInterface<FramePattern> {};

// A node spends a flow's whole credit in frames of one pattern while the reader takes
// nothing. Kept a frame to a chunk, tiny frames cost several times their charge; the
// flow's queue must hold about what the credit allows, and every byte of charge must come
// back once the reader has taken the bytes.
TEST_P(SmallFramesTest, WhatAFlowHoldsStaysWithinTheCreditSpent) {
  const FramePattern& pattern = GetParam();
  Options options;
  options.Limits = DefaultLimits();
  options.Limits.StreamWindow = kFlowWindow;
  offered = options.Limits;
  ASSERT_TRUE(establish(std::move(options), [](Limits& l) {
    l.StreamWindow = kFlowWindow;
    l.MaxStreamWindow = kFlowWindow;
  }));
  auto flow = open();
  ASSERT_TRUE(flow);

  std::vector<Frame> frames;
  std::uint64_t charge = 0;
  std::size_t payloadBytes = 0;
  for (std::size_t i = 0;; ++i) {
    const std::size_t size = pattern.sizes[i % pattern.sizes.size()];
    if (charge + HeaderSize + size > kFlowWindow) break;
    charge += HeaderSize + size;
    payloadBytes += size;
    frames.push_back(dataFrame(Type::Data, flow->flowId(), size, static_cast<std::uint8_t>('a' + i % 26)));
  }
  std::string expected;
  for (const Frame& frame : frames) expected += textOf(frame.Payload.view());
  node.sendBurst(frames);
  idle();
  ASSERT_FALSE(session->Err()) << session->Err();
  EXPECT_EQ(session->Stats().Received, charge);
  node.takeAll(Type::FlowCredit);

  // Everything the node sent is queued now; the reader takes it chunk by chunk.
  std::size_t held = 0;
  std::string got;
  while (got.size() < payloadBytes) {
    const std::optional<runtime::Result<PayloadBuffer>> read = run(flow->ReadChunk()).value();
    ASSERT_TRUE(read) << "after " << got.size() << " of " << payloadBytes << " bytes";
    ASSERT_TRUE(*read) << read->error();
    held += heldBy(**read);
    got += textOf((*read)->view());
  }
  EXPECT_EQ(got, expected) << "the stream's bytes in order";
  EXPECT_LE(static_cast<double>(held), pattern.heldPerCredit * static_cast<double>(charge))
      << held << " bytes held for " << charge << " bytes of credit";

  // The last read lets its chunk go; the held-back remainder is granted by age.
  (void)run(flow->ReadChunk());
  clock.advance(600ms);
  std::vector<Frame> grants = node.takeAll(Type::FlowCredit);
  ASSERT_FALSE(grants.empty());
  EXPECT_GE(counterFromPayload(grants.back().Payload.view()), charge + kFlowWindow)
      << "all of the charge is granted back";
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SmallFramesTest,
    ::testing::Values(FramePattern{"OneByte", {1}, 0.25}, FramePattern{"FortyBytes", {40}, 1.0},
                      FramePattern{"JustBelowTheCopyLimit", {kCoalesceBelow - 1}, 1.1},
                      FramePattern{"OneByteBetweenFullFrames", {1, 16384}, 1.1},
                      FramePattern{"FullFrames", {16384}, 1.01}),
    [](const ::testing::TestParamInfo<FramePattern>& info) { return info.param.name; });

struct FrameRateCase {
  std::string name;
  // One-byte Data frames a second, sent in bursts every 100 ms.
  std::size_t framesPerSecond;
  time::Duration lasting;
  // The session ends at the frame cost ceiling.
  bool ends;
};

class FrameCostTest : public SessionFixture, public ::testing::WithParamInterface<FrameRateCase> {};

// The same 120000 one-byte frames, within the flow's credit either way: at the pace of a
// busy interactive destination the session takes them all; as a flood it ends at the
// frame cost ceiling before its reader has done a hundred times the work of their credit.
TEST_P(FrameCostTest, SmallFramesFasterThanTheCeilingEndTheSession) {
  const FrameRateCase& c = GetParam();
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  const std::size_t perBurst = c.framesPerSecond / 10;
  std::vector<Frame> burst;
  for (std::size_t i = 0; i < perBurst; ++i) burst.push_back(dataFrame(Type::Data, flow->flowId(), 1));
  const time::MonoTime began = rt.now();
  while (rt.now() - began < c.lasting && !session->Err()) {
    node.sendBurst(burst);
    clock.advance(100ms);
  }
  if (!c.ends) {
    ASSERT_FALSE(session->Err()) << session->Err();
    EXPECT_EQ(session->Stats().Received, (c.lasting / 100ms) * perBurst * (HeaderSize + 1));
    return;
  }
  ASSERT_TRUE(runtime::is(session->Err(), ErrProtocol())) << session->Err();
  EXPECT_NE(session->Err().message().find("peer frame cost ceiling"), std::string::npos) << session->Err();
  EXPECT_LT(rt.now() - began, c.lasting);
  EXPECT_TRUE(node.ended()) << "the carrier is aborted";
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameCostTest,
                         ::testing::Values(FrameRateCase{"BusyInteractivePace", 12000, 10s, false},
                                           FrameRateCase{"Flood", 40000, 3s, true}),
                         [](const ::testing::TestParamInfo<FrameRateCase>& info) { return info.param.name; });

// The queue itself: small payloads fill the last chunk's room and spill into fresh storage,
// large ones stay as they came, and each payload's charge goes with its last byte.
TEST(ReceivedStreamTest, SmallPayloadsFillTheLastChunkAndCarryTheirCharge) {
  std::deque<chunk> queue;
  const crypto::Bytes small(kCoalesceCapacity - 10, 0x11);
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer::copyOf(small), 100), 0u);
  const crypto::Bytes spill(30, 0x22);
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer::copyOf(spill), 46), 0u);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].data.size(), kCoalesceCapacity);
  EXPECT_EQ(queue[0].charge, 100u) << "the spilled payload's charge stays with its last byte";
  EXPECT_EQ(queue[1].data.size(), 20u);
  EXPECT_EQ(queue[1].charge, 46u);

  const PayloadBuffer large = PayloadBuffer::copyOf(crypto::Bytes(kCoalesceBelow, 0x33));
  EXPECT_EQ(queueStreamPayload(queue, large, kCoalesceBelow + 16), 0u);
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[2].data.view().data(), large.view().data()) << "a large payload is queued without a copy";

  // A small payload behind it starts fresh storage, which the next one fills.
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer::copyOf(spill), 46), 0u);
  ASSERT_EQ(queue.size(), 4u);
  EXPECT_EQ(queue[3].data.capacity(), kCoalesceCapacity);

  // Storage another handle shares is never written: the next payload starts a chunk of its
  // own.
  const PayloadBuffer shared = queue[3].data;
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer::copyOf(spill), 46), 0u);
  ASSERT_EQ(queue.size(), 5u);
  EXPECT_EQ(shared.size(), 30u);
  EXPECT_EQ(queue[4].data.size(), 30u);
}

TEST(ReceivedStreamTest, AnEmptyPayloadCarriesNoChunkOfItsOwn) {
  std::deque<chunk> queue;
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer(), 16), 16u) << "nothing queued: the charge comes back at once";
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer::copyOf(crypto::Bytes(5, 1)), 21), 0u);
  EXPECT_EQ(queueStreamPayload(queue, PayloadBuffer(), 16), 0u);
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].charge, 37u);
}

}  // namespace
}  // namespace korvel::core::draxo
