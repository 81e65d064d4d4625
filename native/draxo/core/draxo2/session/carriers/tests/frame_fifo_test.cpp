#include "native/draxo/core/draxo2/session/frame_fifo.h"

#include <gtest/gtest.h>

namespace korvel::core::draxo2 {
namespace {

outFrame numbered(std::uint32_t n) {
  outFrame f;
  f.t = frameType::fFin;
  f.a = n;
  f.data = draxo::PayloadBuffer::copyOf(crypto::Bytes(8, 0x11));
  return f;
}

TEST(FrameFifo, PopsInOrderAndResetsWhenEmpty) {
  frameFIFO q;
  for (std::uint32_t i = 0; i < 3; ++i) q.push(numbered(i));
  EXPECT_EQ(q.len(), 3u);
  EXPECT_EQ(q.pop().a, 0u);
  EXPECT_EQ(q.h, 1u);
  EXPECT_EQ(q.pop().a, 1u);
  EXPECT_EQ(q.pop().a, 2u);
  // Emptied: the list and the head start over instead of keeping consumed slots.
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.h, 0u);
  EXPECT_TRUE(q.f.empty());
}

TEST(FrameFifo, PoppedSlotLetsGoOfItsPayload) {
  frameFIFO q;
  q.push(numbered(1));
  q.push(numbered(2));
  draxo::PayloadBuffer kept = q.f[0].data;
  EXPECT_EQ(kept.useCount(), 2u);
  outFrame head = q.pop();
  head = outFrame{};
  // Only `kept` still holds the bytes: the consumed slot was cleared.
  EXPECT_EQ(kept.useCount(), 1u);
}

TEST(FrameFifo, CompactsOncePastTheHeadLimitAndHalfConsumed) {
  frameFIFO q;
  for (std::uint32_t i = 0; i < 600; ++i) q.push(numbered(i));
  // 256 popped: past 255, but less than half of 600 consumed, so nothing moves.
  for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(q.pop().a, i);
  EXPECT_EQ(q.h, 256u);
  EXPECT_EQ(q.f.size(), 600u);
  for (std::uint32_t i = 256; i < 300; ++i) ASSERT_EQ(q.pop().a, i);
  // Half consumed: the rest moved to the front.
  EXPECT_EQ(q.h, 0u);
  EXPECT_EQ(q.f.size(), 300u);
  EXPECT_EQ(q.len(), 300u);
  q.push(numbered(600));
  for (std::uint32_t i = 300; i <= 600; ++i) ASSERT_EQ(q.pop().a, i);
  EXPECT_TRUE(q.empty());
}

TEST(FrameFifo, SmallQueueNeverCompactsBeforeTheHeadLimit) {
  frameFIFO q;
  for (std::uint32_t i = 0; i < 300; ++i) q.push(numbered(i));
  for (std::uint32_t i = 0; i < 255; ++i) q.pop();
  // More than half consumed, but the head has not passed 255 yet.
  EXPECT_EQ(q.h, 255u);
  q.pop();
  EXPECT_EQ(q.h, 0u);
  EXPECT_EQ(q.len(), 44u);
}

TEST(FrameFifo, ResetEmpties) {
  frameFIFO q;
  q.push(numbered(1));
  q.push(numbered(2));
  q.pop();
  q.reset();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.h, 0u);
}

}  // namespace
}  // namespace korvel::core::draxo2
