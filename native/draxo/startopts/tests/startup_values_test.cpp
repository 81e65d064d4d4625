/*
 * Checks the fixed start-up values, the two name validators and two shared helpers: a registry of
 * cancellable starts and a pool of copy buffers. The validators run through lists of good and bad
 * texts chosen at their limits, and the built values are compared with literal contents. The
 * helpers are judged by the counts they report after a fixed order of calls, so a step added or
 * moved in those tests changes the numbers expected after it.
 */
#include "native/draxo/startopts/startup_values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvel::core::startopts {
namespace {

TEST(StartupValuesTest, FeatureTokens) {
  // The last text has 32 characters and its counterpart below has 33, which pins the length limit.
  // Digits and underscores may follow a letter but not come first.
  for (std::string_view ok : {"v2", "d2_hybrid", "a", "v1_ssh_pipelined_auth", "abcdefghijklmnopqrstuvwxyz012345"}) {
    EXPECT_TRUE(validFeatureToken(ok)) << ok;
  }
  for (std::string_view bad : {"", "2v", "_v2", "V2", "v-2", "v2 ", "abcdefghijklmnopqrstuvwxyz0123456"}) {
    EXPECT_FALSE(validFeatureToken(bad)) << bad;
  }
}

TEST(StartupValuesTest, LocalDNSLabels) {
  // Unlike a feature token, a label may start with a digit and may hold a hyphen inside. 63
  // characters pass and 64 fail, the limit DNS sets for one label.
  for (const std::string& ok : std::vector<std::string>{"a", "0", "corp", "my-host", "a1-b2", std::string(63, 'a')}) {
    EXPECT_TRUE(validLocalDNSLabel(ok)) << ok;
  }
  for (const std::string& bad : std::vector<std::string>{"", "-a", "a-", "Corp", "a_b", "a.b", std::string(64, 'a')}) {
    EXPECT_FALSE(validLocalDNSLabel(bad)) << bad;
  }
}

TEST(StartupValuesTest, FixedContents) {
  const auto values = buildStartupValues();
  const auto& zones = values->localReverseZones;
  ASSERT_EQ(zones.size(), 19u);
  EXPECT_EQ(zones[0], "10.in-addr.arpa");
  EXPECT_EQ(zones[1], "168.192.in-addr.arpa");
  EXPECT_EQ(zones[2], "254.169.in-addr.arpa");
  EXPECT_EQ(zones[3], "16.172.in-addr.arpa");
  EXPECT_EQ(zones[18], "31.172.in-addr.arpa");
  std::vector<std::string> prefixes;
  for (const auto& p : values->localPrefixes) prefixes.push_back(p.toString());
  EXPECT_EQ(prefixes, (std::vector<std::string>{"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16"}));
  EXPECT_EQ(values->tunnelPrefix.toString(), "10.203.0.0/24");
  ASSERT_TRUE(values->pendingStarts);
  ASSERT_TRUE(values->copyBuffers);
  // The process's values are built once.
  EXPECT_EQ(&startupValues(), &startupValues());
  EXPECT_EQ(startupValues().localReverseZones, zones);
}

TEST(PendingStartsTest, CancelsOutsideItsLock) {
  PendingStarts starts;
  int cancelled = 0;
  EXPECT_TRUE(starts.add(1, [&] {
    ++cancelled;
    // A cancelled start removes itself, re-entering the registry.
    EXPECT_FALSE(starts.remove(1));
  }));
  EXPECT_FALSE(starts.add(1, [] { FAIL() << "a second action for one start"; }));
  EXPECT_TRUE(starts.add(2, [&] { ++cancelled; }));
  EXPECT_TRUE(starts.cancel(1));
  EXPECT_FALSE(starts.cancel(1));
  EXPECT_EQ(starts.size(), 1u);
  // Removing drops the action without running it, so the count stays at 1; the two starts
  // cancelled together below bring it to 3.
  EXPECT_TRUE(starts.remove(2));
  EXPECT_EQ(cancelled, 1);
  starts.add(3, [&] { ++cancelled; });
  starts.add(4, [&] { ++cancelled; });
  EXPECT_EQ(starts.cancelAll(), 2u);
  EXPECT_EQ(cancelled, 3);
  EXPECT_EQ(starts.size(), 0u);
}

TEST(CopyBufferPoolTest, ReusesReturnedBuffersUpToItsIdleBound) {
  auto pool = std::make_shared<CopyBufferPool>(1);
  std::byte* first = nullptr;
  {
    CopyBuffer a = pool->acquire();
    CopyBuffer b = pool->acquire();
    ASSERT_EQ(a.bytes().size(), kCopyBufferSize);
    first = a.bytes().data();
    EXPECT_NE(first, b.bytes().data());
    b = CopyBuffer();  // returned at once: the one idle place is taken
    EXPECT_EQ(pool->idle(), 1u);
  }
  // a came back as well and found no room.
  EXPECT_EQ(pool->idle(), 1u);
  CopyBuffer again = pool->acquire();
  EXPECT_EQ(pool->idle(), 0u);
  EXPECT_EQ(again.bytes().size(), kCopyBufferSize);
}

TEST(CopyBufferPoolTest, ALeaseMayOutliveThePool) {
  // Declared outside the block, so the lease is handed back after the pool's local owner has gone.
  CopyBuffer lease;
  {
    auto pool = std::make_shared<CopyBufferPool>();
    lease = pool->acquire();
  }
  EXPECT_EQ(lease.bytes().size(), kCopyBufferSize);
  lease = CopyBuffer();
  EXPECT_FALSE(lease);
}

TEST(CopyBufferPoolTest, SharedByManyThreads) {
  auto pool = std::make_shared<CopyBufferPool>(4);
  std::vector<std::thread> threads;
  std::atomic<int> leases{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // The lease ends with the round, so a thread holds one buffer at a time and at most eight
        // are out at once, twice what the pool may keep idle.
        CopyBuffer buffer = pool->acquire();
        buffer.bytes()[0] = std::byte{1};
        ++leases;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(leases, 1600);
  EXPECT_LE(pool->idle(), 4u);
}

}  // namespace
}  // namespace korvel::core::startopts
