#include "app/services/local_stores/connection_failure_memory.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class ConnectionFailureMemoryTest : public testing::LocalStoreTest {
 protected:
  ConnectionFailureMemory memory;
};

TEST_F(ConnectionFailureMemoryTest, RecordsWholeMillisecondsAndCountsExactlyThreeDaysAsRecent) {
  clock.setWallTime(clock.wallNow() + 123456ns);
  settleVoid(memory.recordFailure());
  EXPECT_EQ(prefs()->getInt(ConnectionFailureMemory::kPreferenceKey), time::toUnixMillis(clock.wallNow()));

  executor.advance(72h);
  EXPECT_TRUE(await(memory.hadRecentFailure()));
  executor.advance(1ms);
  EXPECT_FALSE(await(memory.hadRecentFailure()));
}

TEST_F(ConnectionFailureMemoryTest, AStoredFailureCountsAfterARestartAndAFutureStampIsRecent) {
  const std::int64_t now = time::toUnixMillis(clock.wallNow());
  struct Case {
    std::int64_t stored;
    bool recent;
  };
  const Case cases[] = {{now - 72 * 3600 * 1000, true},
                        {now - 72 * 3600 * 1000 - 1, false},
                        {now + 3600 * 1000, true},
                        {0, false},
                        {-5, false},
                        {std::numeric_limits<std::int64_t>::max(), false}};
  for (const Case& c : cases) {
    ConnectionFailureMemory fresh;
    await(prefs()->setInt(ConnectionFailureMemory::kPreferenceKey, c.stored));
    EXPECT_EQ(await(fresh.hadRecentFailure()), c.recent) << c.stored;
  }
}

TEST_F(ConnectionFailureMemoryTest, LoadKeepsTheLaterOfMemoryAndStore) {
  const time::WallTime recorded = clock.wallNow();
  await(prefs()->setInt(ConnectionFailureMemory::kPreferenceKey, time::toUnixMillis(recorded) - 1000));
  memory.recordFailure().ignore();
  settleVoid(memory.load());
  EXPECT_EQ(memory.lastFailure(), recorded);

  ConnectionFailureMemory other;
  await(prefs()->setInt(ConnectionFailureMemory::kPreferenceKey, time::toUnixMillis(recorded) + 5000));
  settleVoid(other.load());
  EXPECT_EQ(other.lastFailure(), recorded + 5s);
}

TEST_F(ConnectionFailureMemoryTest, NoFailureKnownIsNotRecent) { EXPECT_FALSE(await(memory.hadRecentFailure())); }

}  // namespace
}  // namespace korvel::app
