#include "lib/netstack/buffer/packet_buffer.h"

#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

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

TEST(PacketBuffer, ASharedTailIsReadInPlaceUntilSomeoneWantsThePacketInOnePiece) {
  // A header of its own and two shared stretches of one block behind it.
  const auto header = pattern(20, 1);
  const auto shared = pattern(3000, 2);
  auto block = std::make_shared<PooledBlock>(PooledBlock::allocate(shared.size()));
  std::memcpy(block->get(), shared.data(), shared.size());
  const auto makePacket = [&] {
    auto packet = PacketBuffer::copyOf(header, 24);
    packet.appendShared(block, {block->get(), 1000});
    packet.appendShared(block, {block->get() + 1000, 2000});
    return packet;
  };
  std::vector<std::byte> whole(header);
  whole.insert(whole.end(), shared.begin(), shared.end());
  const auto bytesOf = [](const PacketBuffer& p) { return std::vector<std::byte>(p.bytes().begin(), p.bytes().end()); };

  // Headers go in front without touching the tail, and the packet moves with it.
  auto packet = makePacket();
  packet.prepend(20)[0] = std::byte{0x45};
  packet.prepend(60);  // past the headroom: the head moves, the tail stays shared
  PacketBuffer moved = std::move(packet);
  EXPECT_TRUE(packet.empty());
  ASSERT_EQ(moved.size(), 80 + whole.size());
  EXPECT_EQ(moved.head().size(), 100u);
  ASSERT_EQ(moved.sharedTail().size(), 2u);
  EXPECT_EQ(moved.sharedTail()[1].bytes.data(), block->get() + 1000);
  EXPECT_EQ(moved.head()[60], std::byte{0x45});

  // Every way to the bytes in one piece gets the whole packet.
  struct Case {
    const char* name;
    std::function<std::vector<std::byte>(PacketBuffer&)> read;
    std::vector<std::byte> expected;
  };
  const std::vector<std::byte> cut(whole.begin() + 5, whole.end() - 7);
  std::vector<std::byte> grown(whole);
  grown.push_back(std::byte{9});
  const Case cases[] = {
      {"bytes", [&](PacketBuffer& p) { return bytesOf(p); }, whole},
      {"a const reader's bytes", [&](PacketBuffer& p) { return bytesOf(std::as_const(p)); }, whole},
      {"clone", [&](PacketBuffer& p) { return bytesOf(p.clone()); }, whole},
      {"release", [&](PacketBuffer& p) { return p.release(); }, whole},
      {"trim and truncate",
       [&](PacketBuffer& p) {
         p.trimFront(5);
         p.truncate(p.size() - 7);
         return bytesOf(p);
       },
       cut},
      {"append",
       [&](PacketBuffer& p) {
         const std::byte more[] = {std::byte{9}};
         p.append(more);
         return bytesOf(p);
       },
       grown},
  };
  for (const auto& c : cases) {
    auto p = makePacket();
    EXPECT_EQ(c.read(p), c.expected) << c.name;
    EXPECT_TRUE(p.sharedTail().empty()) << c.name;
  }
  // The packet's copy is its own: the block may change once it was made whole.
  auto own = makePacket();
  (void)own.bytes();
  block->get()[0] = ~shared[0];
  EXPECT_EQ(own.bytes()[20], shared[0]);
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
