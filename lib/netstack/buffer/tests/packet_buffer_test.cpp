#include "lib/netstack/buffer/packet_buffer.h"

#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

namespace korvel::netstack {
namespace {

using testing::pattern;

TEST(PacketBuffer, PrependsIntoHeadroomOrGrows) {
  const auto payload = pattern(10);
  for (std::size_t headroom : {0u, 8u, 64u}) {
    auto buffer = PacketBuffer::copyOf(payload, headroom);
    auto front = buffer.prepend(20);
    front[0] = std::byte{0x45};
    ASSERT_EQ(buffer.size(), 30u) << headroom;
    EXPECT_EQ(buffer.bytes()[0], std::byte{0x45});
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buffer.bytes().begin() + 20)) << headroom;
  }
}

TEST(PacketBuffer, TrimTruncateAppendAndRelease) {
  auto buffer = PacketBuffer::copyOf(pattern(10), 4);
  buffer.trimFront(3);
  buffer.truncate(5);
  buffer.truncate(50);  // longer: no change
  const auto extra = pattern(2, 9);
  buffer.append(extra);
  ASSERT_EQ(buffer.size(), 7u);
  const auto all = pattern(10);
  EXPECT_EQ(buffer.bytes()[0], all[3]);
  EXPECT_EQ(buffer.bytes()[6], extra[1]);
  const auto clone = buffer.clone();
  const auto released = buffer.release();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(released, std::vector<std::byte>(clone.bytes().begin(), clone.bytes().end()));
  buffer.trimFront(100);  // past the end of an empty buffer
  EXPECT_TRUE(buffer.empty());
}

TEST(PacketBuffer, GrowsAtTheBackPieceByPieceKeepingItsBytes) {
  // The coalescer's way: a packet that takes segment after segment.
  auto buffer = PacketBuffer::copyOf(pattern(1460, 1), 16);
  std::vector<std::byte> expected(buffer.bytes().begin(), buffer.bytes().end());
  for (unsigned i = 2; i < 50; ++i) {
    const auto piece = pattern(1000 + i, i);
    if (i == 10) buffer.reserve(65535);
    buffer.append(piece);
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(buffer.headroom(), 16u);
  EXPECT_GE(buffer.footprint(), buffer.size() + buffer.headroom());
  EXPECT_EQ(std::vector<std::byte>(buffer.bytes().begin(), buffer.bytes().end()), expected);
}

TEST(PacketBuffer, ReservedWithoutHeadroomTheLargestPacketFitsItsOwnBlockSize) {
  // A received packet with a little headroom, grown for merged segments up to the largest
  // IP packet: keeping the headroom would take a block of twice the size.
  auto buffer = PacketBuffer::copyOf(pattern(1460, 1), 44);
  buffer.reserve(65535, 0);
  EXPECT_EQ(buffer.headroom(), 0u);
  EXPECT_EQ(buffer.footprint(), 65536u);
  EXPECT_EQ(std::vector<std::byte>(buffer.bytes().begin(), buffer.bytes().end()), pattern(1460, 1));
  // Room that is there already moves nothing.
  const std::byte* at = buffer.bytes().data();
  buffer.reserve(60000, 0);
  EXPECT_EQ(buffer.bytes().data(), at);
}

TEST(PacketBuffer, ChecksumVerdictTravelsWithThePacket) {
  auto buffer = PacketBuffer::uninitialized(40, PacketBuffer::kHeadroom);
  EXPECT_EQ(buffer.size(), 40u);
  EXPECT_EQ(buffer.headroom(), PacketBuffer::kHeadroom);
  EXPECT_EQ(buffer.transportChecksum(), TransportChecksum::unchecked);
  buffer.setTransportChecksum(TransportChecksum::verified);
  const auto clone = buffer.clone();
  EXPECT_EQ(clone.transportChecksum(), TransportChecksum::verified);
  PacketBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.transportChecksum(), TransportChecksum::verified);
  // A moved-from packet is empty and unchecked.
  EXPECT_EQ(buffer.transportChecksum(), TransportChecksum::unchecked);
  EXPECT_TRUE(buffer.empty());
}

TEST(ByteView, ReadsOutOfBoundsAnswerSafeValues) {
  const auto bytes = testing::hexBytes({0x12, 0x34, 0x56});
  ByteView view(bytes);
  EXPECT_EQ(view.u16(0), 0x1234);
  EXPECT_EQ(view.u16(2), 0);
  EXPECT_EQ(view.u32(0), 0u);
  EXPECT_EQ(view.u8(3), 0);
  EXPECT_FALSE(view.has(2, 2));
  EXPECT_FALSE(view.has(static_cast<std::size_t>(-1), 2));  // no overflow
  EXPECT_TRUE(view.sub(5).empty());
  EXPECT_EQ(view.sub(1, 100).size(), 2u);
}

}  // namespace
}  // namespace korvel::netstack
