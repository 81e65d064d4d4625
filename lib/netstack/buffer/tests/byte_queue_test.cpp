#include "lib/netstack/buffer/byte_queue.h"

#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>

namespace korvel::netstack {
namespace {

using testing::pattern;

constexpr std::size_t kBlock = ByteQueue::kBlock;

// The queue's bytes, read through copyOut.
std::vector<std::byte> contents(const ByteQueue& queue) {
  std::vector<std::byte> out(queue.size());
  queue.copyOut(0, out);
  return out;
}

TEST(ByteQueue, KeepsOrderAcrossChunkBoundaries) {
  // Appends and drops of sizes around the chunk size, each checked against a plain deque.
  struct Step {
    std::size_t append;
    std::size_t pop;
  };
  const Step steps[] = {{1, 0},          {kBlock - 1, 0}, {1, 0},         {kBlock, kBlock},
                        {3 * kBlock + 5, 1}, {0, kBlock - 1}, {10, 2 * kBlock}, {kBlock, 0},
                        {0, 1u << 30},   {kBlock + 1, 0}};
  // Both ways of appending: plain copies and those that pass the cache by.
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "plain");
    ByteQueue queue;
    queue.streamAppends(streamed);
    std::deque<std::byte> expected;
    unsigned seed = 1;
    for (const auto& step : steps) {
      const auto data = pattern(step.append, seed++);
      queue.append(data);
      expected.insert(expected.end(), data.begin(), data.end());
      queue.pop(step.pop);
      expected.erase(expected.begin(),
                     expected.begin() + static_cast<std::ptrdiff_t>(std::min(step.pop, expected.size())));
      ASSERT_EQ(queue.size(), expected.size());
      ASSERT_EQ(contents(queue), std::vector<std::byte>(expected.begin(), expected.end()));
    }
  }
}

TEST(ByteQueue, CopiesOutFromAnyOffsetWithoutDropping) {
  ByteQueue queue;
  const auto data = pattern(3 * kBlock + 100, 4);
  // In pieces, so that the chunks are filled by several appends.
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    queue.append(std::span(data).subspan(at, std::min<std::size_t>(1000, data.size() - at)));
  }
  queue.pop(7);
  for (std::size_t offset : {std::size_t{0}, std::size_t{1}, kBlock - 8, kBlock - 7, 2 * kBlock, data.size() - 7 - 50}) {
    std::vector<std::byte> out(50);
    queue.copyOut(offset, out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 7 + static_cast<std::ptrdiff_t>(offset))) << offset;
  }
  EXPECT_EQ(queue.size(), data.size() - 7);
}

TEST(ByteQueue, TakeAndMoveFrontHandOverTheFirstBytes) {
  // Random operations against a plain deque: take copies and drops, moveFront hands the
  // bytes to another queue (whole chunks, or a cut one), which then holds them in order.
  std::mt19937 random(7);
  ByteQueue queue;
  ByteQueue moved;
  std::deque<std::byte> expected;
  std::vector<std::byte> expectedMoved;
  unsigned seed = 1;
  for (int i = 0; i < 400; ++i) {
    const std::size_t n = random() % (3 * kBlock);
    switch (random() % 3) {
      case 0: {
        const auto data = pattern(n, seed++);
        queue.append(data);
        expected.insert(expected.end(), data.begin(), data.end());
        break;
      }
      case 1: {
        std::vector<std::byte> out(n);
        const std::size_t got = queue.take(out);
        ASSERT_EQ(got, std::min(n, expected.size()));
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got), expected.begin()));
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(got));
        break;
      }
      default: {
        const std::size_t count = std::min(n, expected.size());
        queue.moveFront(n, moved);
        expectedMoved.insert(expectedMoved.end(), expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(count));
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(count));
        break;
      }
    }
    ASSERT_EQ(queue.size(), expected.size()) << i;
  }
  EXPECT_EQ(contents(queue), std::vector<std::byte>(expected.begin(), expected.end()));
  EXPECT_EQ(contents(moved), expectedMoved);
  // What was moved can be appended to and taken like any queue.
  moved.append(pattern(5, 99));
  std::vector<std::byte> all(moved.size());
  EXPECT_EQ(moved.take(all), all.size());
  EXPECT_TRUE(moved.empty());
}

// Takes a block of every size the pool keeps and scribbles over it: a block that a queue
// gave back while it still held bytes in it is handed out here (the pool hands the last
// block back first) and the queue's bytes change.
void scribbleOverFreedBlocks() {
  for (std::size_t size = PooledBlock::kSmallestKept; size <= PooledBlock::kLargestKept; size *= 2) {
    auto block = PooledBlock::allocate(size);
    std::memset(block.get(), 0xee, block.capacity());
  }
}

// A received packet: `bytes` at `offset` into a block of the pool, as a link hands it over.
struct Packet {
  PooledBlock block;
  std::span<const std::byte> bytes;
};
Packet packetOf(std::span<const std::byte> data, std::size_t offset) {
  Packet p{PooledBlock::allocate(offset + data.size() + 1), {}};
  std::memcpy(p.block.get() + offset, data.data(), data.size());
  p.bytes = std::span<const std::byte>(p.block.get() + offset, data.size());
  return p;
}

TEST(ByteQueue, AdoptedBytesStayWhereTheyLieUntilTheReaderTakesThem) {
  ByteQueue queue;
  const auto data = pattern(1400, 3);
  auto packet = packetOf(data, 54);
  std::byte* inBlock = packet.block.get() + 54;
  queue.adopt(std::move(packet.block), packet.bytes);
  EXPECT_EQ(queue.size(), data.size());
  // Not copied: a change in the block is what the queue holds.
  inBlock[0] = ~data[0];
  std::vector<std::byte> first(1);
  queue.copyOut(0, first);
  EXPECT_EQ(first[0], ~data[0]);
  // Bytes that do not lie in the block handed over are copied instead.
  const auto other = pattern(100, 4);
  queue.adopt(PooledBlock::allocate(4096), other);
  std::vector<std::byte> tail(100);
  queue.copyOut(data.size(), tail);
  EXPECT_EQ(tail, other);
}

TEST(ByteQueue, AdoptedBlocksSurvivePartialReadsCutsAndAppends) {
  // Random adoptions, copies, partial takes and cuts handed to a second queue (which is
  // appended to as well), against plain deques. After every step the pool's free blocks
  // are scribbled over, so that a block given back while some queue still held bytes in
  // it shows; appends that wrote into an adopted block or into the shared half of a cut
  // one show as changed bytes too.
  std::mt19937 random(11);
  ByteQueue queue;
  ByteQueue moved;
  std::deque<std::byte> expected;
  std::deque<std::byte> expectedMoved;
  unsigned seed = 1;
  for (int i = 0; i < 300; ++i) {
    const std::size_t n = 1 + random() % 9000;
    switch (random() % 6) {
      case 0:
      case 1: {
        const auto data = pattern(n, seed++);
        auto packet = packetOf(data, random() % 80);
        queue.adopt(std::move(packet.block), packet.bytes);
        expected.insert(expected.end(), data.begin(), data.end());
        break;
      }
      case 2: {
        const auto data = pattern(n % 3000, seed++);
        queue.append(data);
        expected.insert(expected.end(), data.begin(), data.end());
        break;
      }
      case 3: {
        std::vector<std::byte> out(n % 5000);
        const std::size_t got = queue.take(out);
        ASSERT_EQ(got, std::min(out.size(), expected.size()));
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got), expected.begin()));
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(got));
        break;
      }
      case 4: {
        const std::size_t count = std::min(n % 5000, expected.size());
        queue.moveFront(count, moved);
        const auto cut = expected.begin() + static_cast<std::ptrdiff_t>(count);
        expectedMoved.insert(expectedMoved.end(), expected.begin(), cut);
        expected.erase(expected.begin(), cut);
        break;
      }
      default: {
        // The receiving side reads some and is appended to.
        const std::size_t count = std::min(n % 3000, expectedMoved.size());
        moved.pop(count);
        expectedMoved.erase(expectedMoved.begin(), expectedMoved.begin() + static_cast<std::ptrdiff_t>(count));
        const auto data = pattern(n % 700, seed++);
        moved.append(data);
        expectedMoved.insert(expectedMoved.end(), data.begin(), data.end());
        break;
      }
    }
    scribbleOverFreedBlocks();
    ASSERT_EQ(contents(queue), std::vector<std::byte>(expected.begin(), expected.end())) << i;
    ASSERT_EQ(contents(moved), std::vector<std::byte>(expectedMoved.begin(), expectedMoved.end())) << i;
  }
}

}  // namespace
}  // namespace korvel::netstack

namespace korvel::netstack {
namespace {

TEST(ByteQueue, SharedBytesStayAsTheyWereForAsLongAsThePacketKeepsThem) {
  // Packets that end in stretches of the queue (a send queue's large segments), across
  // chunk boundaries and through adopted blocks; then the queue drops everything and is
  // appended to again, and the pool's free blocks are scribbled over: the packets still
  // read what they took, behind their own header.
  ByteQueue queue;
  const auto first = pattern(2 * kBlock + 300, 21);
  queue.append(first);
  const auto adopted = pattern(1400, 22);
  auto block = packetOf(adopted, 54);
  queue.adopt(std::move(block.block), block.bytes);
  std::vector<std::byte> all(first);
  all.insert(all.end(), adopted.begin(), adopted.end());
  struct Case {
    std::size_t offset, n, pieces;
  };
  const Case cases[] = {
      {0, 10, 1},                                 // inside the first chunk
      {kBlock - 5, 10, 2},                        // across a chunk boundary
      {100, 2 * kBlock + 100, 3},                 // whole chunks and the ends of two more
      {2 * kBlock + 200, 100 + adopted.size(), 2},  // into the adopted block, to the end
  };
  const auto header = pattern(40, 23);
  std::vector<PacketBuffer> packets;
  for (const auto& c : cases) {
    auto packet = PacketBuffer::copyOf(header, PacketBuffer::kHeadroom);
    queue.shareOut(c.offset, c.n, packet);
    EXPECT_EQ(packet.sharedTail().size(), c.pieces) << c.offset;
    EXPECT_EQ(packet.size(), header.size() + c.n);
    packets.push_back(std::move(packet));
  }
  queue.pop(all.size());
  queue.append(pattern(3 * kBlock, 24));
  scribbleOverFreedBlocks();
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const auto bytes = packets[i].bytes();
    EXPECT_TRUE(packets[i].sharedTail().empty()) << "whole once its bytes were asked for";
    std::vector<std::byte> expected(header);
    expected.insert(expected.end(), all.begin() + static_cast<std::ptrdiff_t>(cases[i].offset),
                    all.begin() + static_cast<std::ptrdiff_t>(cases[i].offset + cases[i].n));
    EXPECT_EQ(std::vector<std::byte>(bytes.begin(), bytes.end()), expected) << i;
  }
}

}  // namespace
}  // namespace korvel::netstack
