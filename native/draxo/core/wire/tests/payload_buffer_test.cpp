#include "native/draxo/core/wire/payload_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel::core::draxo {
namespace {

const PayloadBufferClass* classOf(std::size_t capacity) {
  for (const PayloadBufferClass& sizeClass : payloadBufferClasses()) {
    if (sizeClass.capacity() == capacity) return &sizeClass;
  }
  return nullptr;
}

TEST(PayloadBufferTest, SizeClasses) {
  struct Case {
    std::size_t size;
    std::size_t capacity;
    bool pooled;
  };
  for (const Case c : {Case{0, 128, true}, Case{128, 128, true}, Case{129, 256, true}, Case{4097, 8192, true},
                       Case{65536, 65536, true}, Case{65537, 65537, false}}) {
    SCOPED_TRACE(c.size);
    const PayloadBuffer buffer = acquirePayloadBuffer(c.size);
    EXPECT_EQ(buffer.size(), c.capacity);
    EXPECT_EQ(buffer.capacity(), c.capacity);
    EXPECT_EQ(buffer.pool(), c.pooled ? classOf(c.capacity) : nullptr);
  }
}

TEST(PayloadBufferTest, StorageReturnsOnlyAfterTheLastHolderLetsGo) {
  // 2048 bytes: a class no other test of this binary touches.
  PayloadBufferClass& sizeClass = payloadBufferClasses()[4];
  ASSERT_EQ(sizeClass.capacity(), 2048u);
  PayloadBuffer sent = acquirePayloadBuffer(1500);
  PayloadBuffer other = acquirePayloadBuffer(2000);
  const std::size_t before = sizeClass.available();
  const std::uint8_t* storage = sent.view().data();
  sent.writable()[0] = 0x42;
  sent.resize(1200);
  PayloadBuffer queuedForRetransmit = sent;  // the same bytes held by a second queue
  EXPECT_EQ(sent.useCount(), 2u);
  EXPECT_THROW(sent.writable(), std::logic_error);

  sent.release();  // the writer is done with its frame
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(sizeClass.available(), before);
  // Still readable, and a new buffer of the class does not get these bytes.
  PayloadBuffer third = acquirePayloadBuffer(2000);
  EXPECT_NE(third.view().data(), storage);
  third.release();
  const std::size_t afterThird = sizeClass.available();
  EXPECT_EQ(queuedForRetransmit.view()[0], 0x42);
  EXPECT_EQ(queuedForRetransmit.size(), 1200u);

  other.release();
  queuedForRetransmit.release();
  EXPECT_EQ(sizeClass.available(), afterThird + 2);
  // The storage is reused, handed out at full length again.
  const PayloadBuffer reused = acquirePayloadBuffer(2048);
  EXPECT_EQ(reused.size(), 2048u);
  EXPECT_EQ(reused.useCount(), 1u);
}

TEST(PayloadBufferTest, MovesAndAssignmentsKeepTheCountRight) {
  PayloadBufferClass& sizeClass = payloadBufferClasses()[6];
  ASSERT_EQ(sizeClass.capacity(), 8192u);
  std::size_t before = 0;
  {
    PayloadBuffer a = acquirePayloadBuffer(5000);
    before = sizeClass.available();
    PayloadBuffer b = std::move(a);
    PayloadBuffer c;
    c = b;
    c = c;  // self-assignment keeps the reference
    PayloadBuffer d = PayloadBuffer::copyOf(crypto::Bytes(3, 1));
    d = std::move(c);
    EXPECT_EQ(b.useCount(), 2u);
    EXPECT_EQ(a.useCount(), 0u);
  }
  EXPECT_EQ(sizeClass.available(), before + 1);
  EXPECT_THROW(PayloadBuffer::allocate(4).resize(5), std::logic_error);
}

// A frame body taken over whole: the payload shows only what follows the fields, keeps
// showing it after the frame's own buffer is gone, and copies, moves, growth and writes
// all keep to the part behind the offset.
TEST(PayloadBufferTest, AdoptedBodyShowsOnlyThePartBehindTheFields) {
  crypto::Bytes body{1, 2, 3, 4, 10, 11, 12};
  const std::uint8_t* bytes = body.data();
  PayloadBuffer payload = PayloadBuffer::adoptFrom(std::move(body), 4);
  body = crypto::Bytes(7, 0xEE);  // the frame buffer is used for the next frame
  EXPECT_EQ(payload.view().data(), bytes + 4);  // taken over, not copied
  EXPECT_EQ(crypto::Bytes(payload.view().begin(), payload.view().end()), (crypto::Bytes{10, 11, 12}));
  EXPECT_EQ(payload.size(), 3u);
  EXPECT_EQ(payload.capacity(), 3u);
  EXPECT_EQ(payload.pool(), nullptr);

  PayloadBuffer copy = payload;
  PayloadBuffer moved = std::move(copy);
  EXPECT_EQ(moved.view().data(), bytes + 4);
  EXPECT_EQ(moved.useCount(), 2u);
  EXPECT_THROW(payload.writable(), std::logic_error);
  moved.release();

  payload.resize(1);
  EXPECT_EQ(payload.append(crypto::Bytes{20, 21, 22}), 2u);  // room up to the end only
  EXPECT_EQ(crypto::Bytes(payload.view().begin(), payload.view().end()), (crypto::Bytes{10, 20, 21}));
  EXPECT_EQ(payload.writable().size(), 3u);
  EXPECT_THROW(payload.resize(4), std::logic_error);

  // An offset at or past the end shows nothing.
  EXPECT_TRUE(PayloadBuffer::adoptFrom(crypto::Bytes(4, 1), 4).empty());
  EXPECT_TRUE(PayloadBuffer::adoptFrom(crypto::Bytes(4, 1), 9).empty());
  EXPECT_EQ(PayloadBuffer::adoptFrom(crypto::Bytes(4, 1), 9).capacity(), 0u);
}

TEST(PayloadBufferTest, SharedAcrossThreadsEachStorageComesBackOnce) {
  PayloadBufferClass& sizeClass = payloadBufferClasses()[3];
  ASSERT_EQ(sizeClass.capacity(), 1024u);
  constexpr int kRounds = 2000;
  std::vector<PayloadBuffer> handedOver(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    handedOver[i] = acquirePayloadBuffer(1000);
    handedOver[i].writable()[0] = static_cast<std::uint8_t>(i);
  }
  const std::size_t before = sizeClass.available();
  std::vector<PayloadBuffer> kept = handedOver;  // each buffer held twice
  std::atomic<int> mismatches{0};
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (handedOver[i].view()[0] != static_cast<std::uint8_t>(i)) ++mismatches;
      handedOver[i].release();
    }
  });
  for (int i = 0; i < kRounds; ++i) kept[i].release();
  reader.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(sizeClass.available(), before + kRounds);
}

}  // namespace
}  // namespace korvel::core::draxo
