#include "lib/netstack/memory/memory_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korvel::netstack {
namespace {

TEST(MemoryPool, UnlimitedByDefault) {
  MemoryPool pool;
  auto account = pool.openAccount();
  EXPECT_TRUE(account->tryCharge(1u << 30));
  EXPECT_EQ(pool.used(), 1u << 30);
  EXPECT_EQ(pool.stats().denials, 0u);
}

TEST(MemoryPool, PerConnectionAndTotalLimits) {
  MemoryPool pool({1000, 600});
  auto a = pool.openAccount();
  auto b = pool.openAccount();
  EXPECT_TRUE(a->tryCharge(600));   // exactly the connection's limit
  EXPECT_FALSE(a->tryCharge(1));    // one byte more
  EXPECT_TRUE(b->tryCharge(400));   // exactly what the total has left
  EXPECT_FALSE(b->tryCharge(1));
  EXPECT_EQ(pool.stats().denials, 2u);
  EXPECT_EQ(pool.used(), 1000u);
  a->release(100);
  EXPECT_TRUE(b->tryCharge(100));
  // A forced charge is always taken and shows in the totals.
  b->charge(50);
  EXPECT_EQ(pool.used(), 1050u);
  EXPECT_EQ(pool.stats().peak, 1050u);
  // Releasing more than held releases what is held.
  a->release(10'000);
  EXPECT_EQ(a->used(), 0u);
  EXPECT_EQ(pool.used(), 550u);
}

TEST(MemoryPool, AnAccountGivesBackWhatItHoldsWhenDropped) {
  MemoryPool pool;
  {
    auto account = pool.openAccount();
    account->charge(123);
    EXPECT_EQ(pool.stats().accounts, 1u);
  }
  EXPECT_EQ(pool.used(), 0u);
  EXPECT_EQ(pool.stats().accounts, 0u);
}

TEST(MemoryPool, ConcurrentChargesNeverPassTheTotal) {
  MemoryPool pool({10'000, 0});
  std::vector<std::thread> threads;
  std::atomic<std::uint64_t> granted{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      auto account = pool.openAccount();
      std::uint64_t mine = 0;
      for (int i = 0; i < 1000; ++i) {
        if (account->tryCharge(7)) mine += 7;
      }
      granted += mine;
      EXPECT_LE(pool.used(), 10'000u);
      account->release(mine);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(granted.load(), 8u * 7000u);
  EXPECT_EQ(pool.used(), 0u);
  EXPECT_LE(pool.stats().peak, 10'000u);
}

}  // namespace
}  // namespace korvel::netstack
