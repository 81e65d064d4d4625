// The hybrid pool's path-rate tracker: epochs of at least 500 ms, the held peak and when a
// slower epoch may replace it, and the slow verdict.

#include "native/draxo/pools/hybrid/path_rate.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

const time::MonoTime t0 = time::MonoTime{std::chrono::hours(1)};

TEST(PathRate, APeakIsHeldTenSecondsAgainstSlowerEpochs) {
  pathRate path;
  EXPECT_FALSE(path.slow(t0));  // no epoch yet
  // 2 MB within the first 500 ms: a 4 MB/s peak.
  path.add(1000000, t0);
  path.add(1000000, t0 + 250ms);
  EXPECT_FALSE(path.slow(t0 + 250ms));
  EXPECT_EQ(path.heldPeak(), 0);
  path.add(0, t0 + 500ms);
  EXPECT_DOUBLE_EQ(path.heldPeak(), 4000000);
  EXPECT_FALSE(path.slow(t0 + 500ms));  // above 3 MiB/s

  // A slower epoch 5 s later keeps the peak.
  path.add(100000, t0 + 5s);
  path.add(0, t0 + 5500ms);
  EXPECT_DOUBLE_EQ(path.heldPeak(), 4000000);

  // One 11 s after the peak replaces it: the path is slow now.
  path.add(500000, t0 + 11s);
  path.add(0, t0 + 11500ms);
  EXPECT_LT(path.heldPeak(), pathFastRate);
  EXPECT_TRUE(path.slow(t0 + 11500ms));

  // A faster epoch replaces a lower peak at once.
  path.add(4000000, t0 + 12s);
  EXPECT_GE(path.heldPeak(), pathFastRate);
  EXPECT_FALSE(path.slow(t0 + 12s));
}

TEST(PathRate, AnEpochOnlyClosesAfterHalfASecond) {
  pathRate path;
  path.add(3000000, t0);
  path.add(3000000, t0 + 499ms);
  EXPECT_EQ(path.heldPeak(), 0);
  path.add(0, t0 + 1s);  // 6 MB over 1 s
  EXPECT_DOUBLE_EQ(path.heldPeak(), 6000000);
  // A slow first epoch counts as slow.
  pathRate slowPath;
  slowPath.add(100000, t0);
  slowPath.add(0, t0 + 600ms);
  EXPECT_TRUE(slowPath.slow(t0 + 600ms));
}

}  // namespace
}  // namespace korvel::core::pools
