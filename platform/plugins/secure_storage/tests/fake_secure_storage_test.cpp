#include "platform/plugins/secure_storage/fake_secure_storage.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

struct FaultCase {
  std::string name;
  FakeSecureStorageFaults faults;
  bool writeFails;
  std::optional<std::string> readAfterWrite;  // after seeding "old" and writing "new"
  bool containsAfterWrite;
};

class FakeSecureStorageFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  FakeSecureStorage storage{ui};
};

TEST_P(FakeSecureStorageFaultTest, WriteThenReadBack) {
  const FaultCase& c = GetParam();
  storage.seed("key", "old");
  storage.setFaults("key", c.faults);
  auto write = storage.write("key", "new");
  auto read = storage.read("key");
  auto contains = storage.containsKey("key");
  ui.runUntilIdle();

  EXPECT_EQ(write.hasError(), c.writeFails);
  ASSERT_FALSE(read.hasError());
  EXPECT_EQ(read.value(), c.readAfterWrite);
  EXPECT_EQ(contains.value(), c.containsAfterWrite);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FakeSecureStorageFaultTest,
    ::testing::Values(FaultCase{"Normal", {}, false, "new", true},
                      FaultCase{"Refuse", {.refuseWrites = true}, true, "old", true},
                      FaultCase{"SilentlyNotKeep", {.dropWrites = true}, false, "old", true},
                      FaultCase{"KeepOlderValue", {.keepOlderValue = true}, false, "old", true},
                      FaultCase{"PresentButUnreadable", {.presentButUnreadable = true}, false, std::nullopt, true}),
    [](const auto& info) { return info.param.name; });

class FakeSecureStorageTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  FakeSecureStorage storage{ui};
};

TEST_F(FakeSecureStorageTest, SilentlyNotKeepingAFirstWriteLeavesTheItemAbsent) {
  storage.setFaults({.dropWrites = true});
  auto write = storage.write("access_token", "a");
  auto read = storage.read("access_token");
  auto contains = storage.containsKey("access_token");
  ui.runUntilIdle();
  EXPECT_FALSE(write.hasError());
  EXPECT_EQ(read.value(), std::nullopt);
  EXPECT_FALSE(contains.value());
}

TEST_F(FakeSecureStorageTest, KeepOlderValueKeepsTheFirstValueWrittenThroughLaterWrites) {
  storage.setFaults({.keepOlderValue = true});
  storage.write("k", "first");
  storage.write("k", "second");
  storage.write("k", "third");
  auto read = storage.read("k");
  ui.runUntilIdle();
  EXPECT_EQ(read.value(), std::optional<std::string>("first"));
}

TEST_F(FakeSecureStorageTest, FailingReadsFailEveryReadingCall) {
  storage.seed("k", "v");
  storage.setFaults({.failReads = true});
  auto read = storage.read("k");
  auto contains = storage.containsKey("k");
  auto all = storage.readAll();
  ui.runUntilIdle();
  EXPECT_TRUE(read.hasError());
  EXPECT_TRUE(contains.hasError());
  EXPECT_TRUE(all.hasError());
}

TEST_F(FakeSecureStorageTest, RefusedDeleteKeepsTheItemAndKeyFaultsOverrideGlobalOnes) {
  storage.seed("a", "1");
  storage.seed("b", "2");
  storage.setFaults({.refuseDeletes = true});
  storage.setFaults("b", {});
  auto deleteA = storage.deleteKey("a");
  auto deleteB = storage.deleteKey("b");
  ui.runUntilIdle();
  EXPECT_TRUE(deleteA.hasError());
  EXPECT_FALSE(deleteB.hasError());
  EXPECT_EQ(storage.items(), (std::map<std::string, std::string>{{"a", "1"}}));
  ASSERT_EQ(storage.calls().size(), 2u);
  EXPECT_EQ(storage.calls()[0].operation, "delete");
}

}  // namespace
}  // namespace korvel::plugins
