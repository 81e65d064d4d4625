#include "lib/netstack/buffer/block_pool.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::netstack {
namespace {

TEST(PooledBlock, KeptSizesRoundUpToAPowerOfTwoAndOthersAreExact) {
  struct Case {
    std::size_t size;
    std::size_t capacity;
  };
  const Case cases[] = {
      {0, 0},          {1, PooledBlock::kSmallestKept}, {1500, 2048},     {2048, 2048},      {2049, 4096},
      {65064, 65536},  {65536, 65536},                  {131072, 131072}, {131073, 131073},  {1u << 20, 1u << 20},
  };
  for (const auto& c : cases) {
    auto block = PooledBlock::allocate(c.size);
    EXPECT_EQ(block.capacity(), c.capacity) << c.size;
    EXPECT_EQ(static_cast<bool>(block), c.size > 0) << c.size;
  }
}

TEST(PooledBlock, ABlockGivenBackOnOneThreadServesTheNextOnAnother) {
  // The way packets go: made by the pump, freed on the strand, made again by the pump.
  // 32 KiB is a size nothing else in this test binary keeps.
  std::byte* first = nullptr;
  std::thread maker([&] {
    auto block = PooledBlock::allocate(30000);
    first = block.get();
    std::thread freer([moved = std::move(block)]() mutable { moved = PooledBlock(); });
    freer.join();
  });
  maker.join();
  auto again = PooledBlock::allocate(32768);
  EXPECT_EQ(again.get(), first);
  EXPECT_EQ(again.capacity(), 32768u);
}

}  // namespace
}  // namespace korvel::netstack
