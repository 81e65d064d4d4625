#include "lib/netstack/buffer/byte_queue.h"

#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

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
  ByteQueue queue;
  std::deque<std::byte> expected;
  unsigned seed = 1;
  for (const auto& step : steps) {
    const auto data = pattern(step.append, seed++);
    queue.append(data);
    expected.insert(expected.end(), data.begin(), data.end());
    queue.pop(step.pop);
    expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(std::min(step.pop, expected.size())));
    ASSERT_EQ(queue.size(), expected.size());
    ASSERT_EQ(contents(queue), std::vector<std::byte>(expected.begin(), expected.end()));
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

}  // namespace
}  // namespace korvel::netstack
