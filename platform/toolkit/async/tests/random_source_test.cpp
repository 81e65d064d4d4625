/*
 * Checks that a seeded random source repeats its sequence, that values stay within their ranges
 * and spread over them, and that an empty range is refused.
 */
#include "platform/toolkit/async/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace korvel::toolkit::async {
namespace {

std::vector<std::int64_t> draws(RandomSource& random, std::int64_t bound, int n) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(random.nextInt(bound));
  return out;
}

TEST(RandomSource, SameSeedGivesTheSameSequence) {
  SeededRandomSource a(42), b(42), c(43);
  const auto fromA = draws(a, 1000, 20);
  EXPECT_EQ(fromA, draws(b, 1000, 20));
  EXPECT_NE(fromA, draws(c, 1000, 20));
  // Both sources have made the same 20 draws by now, so their next values must agree as well.
  EXPECT_EQ(a.nextDouble(), b.nextDouble());
  EXPECT_EQ(a.nextBool(), b.nextBool());
}

TEST(RandomSource, ValuesStayInRangeAndCoverIt) {
  SeededRandomSource random(7);
  std::array<int, 6> counts{};
  int trues = 0;
  for (int i = 0; i < 6000; ++i) {
    const auto v = random.nextInt(6);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 6);
    ++counts[static_cast<std::size_t>(v)];
    const double d = random.nextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    trues += random.nextBool() ? 1 : 0;
  }
  // About 1000 hits per value and 3000 trues are expected. The limits are wide, and the fixed seed
  // makes each run the same.
  for (int count : counts) EXPECT_GT(count, 800);
  EXPECT_GT(trues, 2700);
  EXPECT_LT(trues, 3300);
  EXPECT_EQ(random.nextInt(1), 0);
  // The largest bound, where careless arithmetic could overflow into a negative result.
  EXPECT_GE(random.nextInt(INT64_MAX), 0);
}

TEST(RandomSource, RejectsAnEmptyRange) {
  SystemRandomSource random;
  EXPECT_THROW(random.nextInt(0), std::invalid_argument);
  EXPECT_THROW(random.nextInt(-3), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::toolkit::async
