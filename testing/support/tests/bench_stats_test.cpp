// The median and nearest-rank percentiles the benchmarks report.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/support/bench_stats.h"

namespace korvel::testing {
namespace {

std::vector<double> oneTo(int n) {
  std::vector<double> values;
  for (int i = n; i >= 1; --i) values.push_back(i);  // descending: the functions sort
  return values;
}

TEST(BenchStatsTest, MedianIsTheMiddleOrTheMeanOfTheMiddleTwo) {
  struct Case {
    std::vector<double> values;
    double median;
  };
  const Case cases[] = {
      {{}, 0},
      {{7}, 7},
      {{3, 1, 2}, 2},
      {{4, 1, 3, 2}, 2.5},
      {{10, 0}, 5},
      {{5, 5, 1, 9, 5}, 5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(median(c.values), c.median) << ::testing::PrintToString(c.values);
}

TEST(BenchStatsTest, PercentileIsTheSampleAtTheNearestRank) {
  struct Case {
    std::vector<double> values;
    double fraction;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{}, 0.5, 0},
      {{4}, 0, 4},
      {{4}, 0.5, 4},
      {{4}, 1, 4},
      {{30, 10, 20}, 0.5, 20},
      {{30, 10, 20}, 0.95, 30},
      {oneTo(4), 0.5, 2},  // an even count: the lower middle, a sample of its own
      {oneTo(10), 0, 1},
      {oneTo(10), 0.1, 1},
      {oneTo(10), 0.11, 2},
      {oneTo(10), 0.9, 9},
      {oneTo(10), 1, 10},
      {oneTo(100), 0.07, 7},  // 0.07 x 100 is a hair above 7 in binary
      {oneTo(100), 0.99, 99},
      {oneTo(500), 0.5, 250},
      {oneTo(10), -0.5, 1},  // fractions beyond the ends stay at the ends
      {oneTo(10), 1.5, 10},
      {oneTo(10), nan, 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(percentile(c.values, c.fraction), c.expected)
        << "fraction " << c.fraction << " of " << c.values.size() << " samples";
  }
}

}  // namespace
}  // namespace korvel::testing
