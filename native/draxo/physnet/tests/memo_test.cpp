#include "native/draxo/physnet/memo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "lib/time/virtual_clock.h"

namespace korvel::core::physnet {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(MemoTest, KeepsAValueForItsLifetime) {
  time::VirtualClock clock;
  Memo<int> memo;
  int loads = 0;
  auto loader = [&] { return ++loads; };
  EXPECT_EQ(memo.Get(clock.now(), seconds(1), loader), 1);
  clock.advance(milliseconds(999));
  EXPECT_EQ(memo.Get(clock.now(), seconds(1), loader), 1);
  clock.advance(milliseconds(1));
  EXPECT_EQ(memo.Get(clock.now(), seconds(1), loader), 2);
  EXPECT_EQ(loads, 2);
}

TEST(MemoTest, KeepsANotFoundAnswerLikeAFoundOne) {
  time::VirtualClock clock;
  Memo<std::optional<unsigned>> memo;
  int loads = 0;
  auto none = [&] {
    ++loads;
    return std::optional<unsigned>{};
  };
  EXPECT_EQ(memo.Get(clock.now(), seconds(1), none), std::nullopt);
  EXPECT_EQ(memo.Get(clock.now(), seconds(1), none), std::nullopt);
  EXPECT_EQ(loads, 1);
}

TEST(MemoTest, ConcurrentCallersShareOneLoad) {
  time::VirtualClock clock;
  Memo<int> memo;
  std::atomic<int> loads{0};
  const auto now = clock.now();
  std::vector<std::thread> threads;
  std::atomic<int> sum{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      sum += memo.Get(now, seconds(1), [&] {
        std::this_thread::sleep_for(milliseconds(20));
        return ++loads;
      });
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(loads.load(), 1);
  EXPECT_EQ(sum.load(), 8);
}

}  // namespace
}  // namespace korvel::core::physnet
