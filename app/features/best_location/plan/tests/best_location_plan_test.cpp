// The order plan store on virtual time: what it writes, the 14 days, one plan per account,
// damaged values, taken, the order of its operations and the caller's test.

#include "app/features/best_location/plan/best_location_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/local_stores/tests/local_store_test.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Plan = std::vector<PlannedLocation>;

const std::string kKey(BestLocationPlan::kPreferenceKey);

// Each helper runs its operation to the end before it returns, so a test changes the account or
// the clock only between finished operations. Tests that need overlapping operations call
// BestLocationPlan directly.
class BestLocationPlanTest : public testing::LocalStoreTest {
 protected:
  void save(Plan plan, CurrencyTest isCurrent = {}) { settleVoid(BestLocationPlan::save(std::move(plan), isCurrent)); }
  Plan load(CurrencyTest isCurrent = {}) { return await(BestLocationPlan::load(std::move(isCurrent))); }
  void taken(std::string country, std::string city, CurrencyTest isCurrent = {}) {
    settleVoid(BestLocationPlan::taken(std::move(country), std::move(city), std::move(isCurrent)));
  }
  std::optional<std::string> stored() { return prefs()->getString(kKey); }
  // Writes raw text past the plan's own encoder, which is how the tests plant values that save
  // would not produce.
  void store(const std::string& text) { settle(prefs()->setString(kKey, text)).value(); }

  const Plan two{{.country = "12", .city = "frankfurt"}, {.country = "7", .city = "paris"}};
};

TEST_F(BestLocationPlanTest, SavedPlanIsWrittenWithOwnerTimeAndLocationsInThatOrder) {
  accountKey = "alice";
  save(two);
  ASSERT_TRUE(stored());
  // The whole text is compared, so the order of the members and the absence of spaces are checked
  // along with the values.
  EXPECT_EQ(*stored(), R"({"owner":"alice","at":")" + time::formatIso8601(clock.wallNow()) +
                           R"(","locations":[{"country":"12","city":"frankfurt"},{"country":"7","city":"paris"}]})");
  EXPECT_EQ(load(), two);

  accountKey.reset();
  save(two);
  // With no account the member is left out, not written as empty text.
  EXPECT_FALSE(json::parse(*stored()).value().contains("owner"));
}

TEST_F(BestLocationPlanTest, EmptyPlanRemovesTheKey) {
  save(two);
  save({});
  EXPECT_FALSE(prefs()->containsKey(kKey));
  EXPECT_TRUE(load().empty());
}

// The limit is inclusive: the load at exactly 14 days succeeds and one microsecond later the plan
// is gone. The first load does not renew the time, so the age still counts from the save.
TEST_F(BestLocationPlanTest, PlanLivesExactlyFourteenDays) {
  save(two);
  executor.advance(14 * 24h);
  EXPECT_EQ(load(), two);
  executor.advance(1us);
  EXPECT_TRUE(load().empty());
  EXPECT_FALSE(prefs()->containsKey(kKey));
}

// taken reads through the same rules as load. The old plan is removed although it holds the city,
// and the remaining entry is not written back with a fresh time.
TEST_F(BestLocationPlanTest, ExpiredPlanIsDroppedByTakenToo) {
  save(two);
  executor.advance(15 * 24h);
  taken("12", "frankfurt");
  EXPECT_FALSE(prefs()->containsKey(kKey));
}

// A time 48 hours ahead gives an age of minus 48 hours, which is below the limit.
TEST_F(BestLocationPlanTest, PlanWrittenInTheFutureStillLoads) {
  store(R"({"at":")" + time::formatIso8601(clock.wallNow() + 48h) + R"(","locations":[{"country":"1","city":"a"}]})");
  EXPECT_EQ(load(), (Plan{{.country = "1", .city = "a"}}));
}

TEST_F(BestLocationPlanTest, PlanOfAnotherAccountReadsEmptyAndStays) {
  accountKey = "alice";
  save(two);
  accountKey = "bob";
  EXPECT_TRUE(load().empty());
  // For bob the plan reads as empty, so taken finds no match and must not write over alice's
  // value.
  taken("12", "frankfurt");
  EXPECT_TRUE(stored().has_value());
  accountKey = "alice";
  EXPECT_EQ(load(), two);
  // Signed out: a plan with an owner loads; a plan without one loads for anybody.
  accountKey.reset();
  EXPECT_EQ(load(), two);
  // Saved while signed out, the plan has no owner, so there is nothing for carol's key to differ
  // from.
  save(two);
  accountKey = "carol";
  EXPECT_EQ(load(), two);
}

// Of the seven entries two survive. A bare text, an empty country, a numeric country, a missing
// country and a null are each skipped without spoiling their neighbours.
TEST_F(BestLocationPlanTest, UnusableEntriesAreSkippedInOrder) {
  store(R"({"at":")" + time::formatIso8601(clock.wallNow()) +
        R"(","locations":[{"country":"1","city":"a"},"x",{"country":"","city":"b"},{"country":2,"city":"c"},)"
        R"({"city":"d"},{"country":"3","city":"e"},null]})");
  EXPECT_EQ(load(), (Plan{{.country = "1", .city = "a"}, {.country = "3", .city = "e"}}));
}

TEST_F(BestLocationPlanTest, DamagedValueIsRemovedAndReadsEmpty) {
  const std::string now = time::formatIso8601(clock.wallNow());
  // The unreadable and the missing time are classed as expired and the rest as damaged, but the
  // outcome is the same. The last text is 65539 bytes long, over the limit of 65536.
  const std::string damaged[] = {
      "not json",
      "[1,2]",
      R"({"at":")" + now + R"(","locations":{"country":"1","city":"a"}})",
      R"({"at":"yesterday","locations":[]})",
      R"({"locations":[{"country":"1","city":"a"}]})",
      R"({"owner":5,"at":")" + now + R"(","locations":[]})",
      std::string(BestLocationPlan::kMaxStoredBytes + 1, ' ') + "{}",
  };
  for (const std::string& text : damaged) {
    store(text);
    EXPECT_TRUE(load().empty()) << text.substr(0, 60);
    EXPECT_FALSE(prefs()->containsKey(kKey)) << text.substr(0, 60);
  }
}

// The same location is planned twice, so the test can tell removing the first match from removing
// every match.
TEST_F(BestLocationPlanTest, TakenRemovesOnlyTheFirstMatchAndRenewsTheEntry) {
  accountKey = "alice";
  save({{.country = "1", .city = "a"}, {.country = "2", .city = "b"}, {.country = "1", .city = "a"}});
  executor.advance(24h);
  taken("1", "a");
  EXPECT_EQ(load(), (Plan{{.country = "2", .city = "b"}, {.country = "1", .city = "a"}}));
  // The rest is stamped with the time of the removal, one day after the save.
  EXPECT_EQ(json::parse(*stored()).value()["at"], time::formatIso8601(clock.wallNow()));

  const int writes = storage->writeCount;
  // Country "1" and city "b" are both in the plan but not in one entry, so nothing matches and the
  // write count must stand still.
  taken("1", "b");
  EXPECT_EQ(storage->writeCount, writes);

  // These two calls take the last two locations, and the emptied plan must clear the key.
  taken("2", "b");
  taken("1", "a");
  EXPECT_FALSE(prefs()->containsKey(kKey));
}

// All five operations are issued before any of them is awaited, so the results depend on the queue
// alone: the first load sees the second save, and the last load sees the plan after the removal.
TEST_F(BestLocationPlanTest, OperationsRunOneAtATimeInCallOrder) {
  toolkit::async::Future<void> first = BestLocationPlan::save(two, {});
  toolkit::async::Future<void> second = BestLocationPlan::save({{.country = "9", .city = "z"}}, {});
  toolkit::async::Future<Plan> read = BestLocationPlan::load({});
  toolkit::async::Future<void> take = BestLocationPlan::taken("9", "z", {});
  toolkit::async::Future<Plan> after = BestLocationPlan::load({});
  EXPECT_EQ(await(read), (Plan{{.country = "9", .city = "z"}}));
  EXPECT_TRUE(settle(take).isReady());
  EXPECT_TRUE(await(after).empty());
  EXPECT_TRUE(first.isReady() && second.isReady());
}

TEST_F(BestLocationPlanTest, FailedWriteReachesItsCallerButNotTheNextOperation) {
  // The refused write must end only the future of its own save; the chain has to go on to the load
  // queued behind it.
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  toolkit::async::Future<void> failing = BestLocationPlan::save(two, {});
  toolkit::async::Future<Plan> next = BestLocationPlan::load({});
  settle(failing);
  EXPECT_TRUE(failing.error() != nullptr);
  // The value stays in the map although the disk refused it; the load after it still runs.
  EXPECT_EQ(await(next), two);
}

TEST_F(BestLocationPlanTest, CallerThatNoLongerWantsTheResultChangesNothing) {
  save(two);
  const CurrencyTest gone = [] { return false; };
  save({}, gone);
  taken("12", "frankfurt", gone);
  EXPECT_TRUE(load(gone).empty());
  // The full plan is still there, so none of the three calls above, a clearing save among them,
  // touched it.
  EXPECT_EQ(load(), two);

  // A damaged value is left alone for a caller that has gone.
  store("not json");
  EXPECT_TRUE(load(gone).empty());
  EXPECT_TRUE(stored().has_value());
}

}  // namespace
}  // namespace korvel::app
