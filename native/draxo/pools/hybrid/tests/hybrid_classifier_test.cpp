// The hybrid pool's classifier: addresses it does not track, host names, learned bulk
// destinations going to protocol 1 unless the path is slow and the group small, no burst
// promotion, and the bytes reaching the path rate.

#include "native/draxo/pools/hybrid/hybrid_classifier.h"

#include "lib/time/virtual_clock.h"
#include "native/draxo/core/session/queue_guard.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1048576;
const time::MonoTime t0 = time::MonoTime{std::chrono::hours(1)};

TEST(HybridClassifier, AddressesWithoutAPortAreNotTracked) {
  auto classify = hybridClassifierWith(nullptr);
  for (const char* address : {"203.0.113.5", "203.0.113.5:https", "203.0.113.5:65536", "2001:db8::1:443", ""}) {
    EXPECT_EQ(classify->Open(address, "", t0), (std::pair<std::uint64_t, bool>{0, false})) << address;
  }
  EXPECT_NE(classify->Open("203.0.113.5:0", "", t0).first, 0u);
  EXPECT_NE(classify->Open("[2001:db8::1]:443", "", t0).first, 0u);
  // A name in the address stands for the host when none is given.
  EXPECT_NE(classify->Open("cdn.example:443", "", t0).first, 0u);
}

TEST(HybridClassifier, TheSettingsOfTheHybridMode) {
  auto classify = hybridClassifierWith(nullptr);
  EXPECT_EQ(classify->config().LearnedBurstWindow, 100ms);
  EXPECT_LT(classify->config().BurstThreshold, 0);
  // No burst promotion: many opens at once to a fresh destination stay on protocol 2.
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(classify->Open("203.0.113.5:443", "fresh.example", t0 + i * 1ms).second) << i;
  }
}

class LearnedBulk : public ::testing::Test {
 protected:
  std::shared_ptr<hybridFlowClassifier> classify = hybridClassifierWith(nullptr);
};

TEST_F(LearnedBulk, ASecondFlowWithinTheWindowGoesToProtocolOneOnAFastPath) {
  // The second open must follow the first within 100 ms: open both close together.
  const auto first = classify->Open("198.51.100.4:443", "dl.example", t0);
  classify->Bytes(first.first, 0, 4 * kMiB, t0 + 10ms);
  classify->Bytes(first.first, 0, 0, t0 + 510ms);
  EXPECT_FALSE(classify->path().slow(t0 + 510ms));
  EXPECT_FALSE(classify->Open("198.51.100.4:443", "dl.example", t0 + 560ms).second);
  EXPECT_TRUE(classify->Open("198.51.100.4:443", "dl.example", t0 + 600ms).second);
}

TEST_F(LearnedBulk, ASmallGroupStaysOnProtocolTwoOnASlowPath) {
  const auto first = classify->Open("198.51.100.4:443", "dl.example", t0);
  classify->Bytes(first.first, 0, kMiB, t0 + 10ms);
  classify->Bytes(first.first, 0, 0, t0 + 510ms);  // 2 MiB/s: below the fast rate
  ASSERT_TRUE(classify->path().slow(t0 + 510ms));
  EXPECT_FALSE(classify->Open("198.51.100.4:443", "dl.example", t0 + 560ms).second);
  // Second and third of the group: learned bulk, but a small group on a slow path.
  EXPECT_FALSE(classify->Open("198.51.100.4:443", "dl.example", t0 + 600ms).second);
  EXPECT_FALSE(classify->Open("198.51.100.4:443", "dl.example", t0 + 640ms).second);
  // The fourth flow of the group is bulk whatever the path.
  EXPECT_TRUE(classify->Open("198.51.100.4:443", "dl.example", t0 + 680ms).second);
}

TEST(HybridClassifier, ReceivedBytesMakeThePathRate) {
  time::VirtualClock clock;
  auto guard = draxo::NewQueueGuard(clock, nullptr);
  auto classify = hybridClassifierWith(guard);
  EXPECT_EQ(classify->guard(), guard);
  const auto flow = classify->Open("198.51.100.4:443", "dl.example", t0);
  classify->Bytes(flow.first, 500, 0, t0);
  classify->Bytes(flow.first, 0, 3 * kMiB, t0 + 100ms);
  classify->Bytes(flow.first, 0, 0, t0 + 1s);
  EXPECT_DOUBLE_EQ(classify->path().heldPeak(), 3.0 * kMiB);
  classify->Close(flow.first, t0 + 1s);
}

}  // namespace
}  // namespace korvel::core::pools
