#include "app/services/local_stores/home_card_dismissals.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"

namespace korvel::app {
namespace {

using Strings = std::vector<std::string>;

class HomeCardDismissalsTest : public testing::LocalStoreTest {
 protected:
  std::optional<Strings> stored() { return prefs()->getStringList(HomeCardDismissals::kPreferenceKey); }
  HomeCardDismissals cards;
};

TEST_F(HomeCardDismissalsTest, DismissRaisesTheCounterAndSavesTheSortedSetOnce) {
  settleVoid(cards.dismiss("svc-9:renew"));
  settleVoid(cards.dismiss("svc-1:upgrade"));
  EXPECT_EQ(cards.changes().value(), 2);
  EXPECT_EQ(stored(), (Strings{"svc-1:upgrade", "svc-9:renew"}));
  EXPECT_EQ(cards.keys(), (Strings{"svc-9:renew", "svc-1:upgrade"}));

  const int writes = storage->writeCount;
  settleVoid(cards.dismiss("svc-9:renew"));
  EXPECT_EQ(cards.changes().value(), 2);
  EXPECT_EQ(storage->writeCount, writes);
  EXPECT_TRUE(cards.isDismissed("svc-9:renew"));
  EXPECT_FALSE(cards.isDismissed("svc-2:renew"));
}

TEST_F(HomeCardDismissalsTest, LoadMergesKeysDismissedWhileReading) {
  await(prefs()->setStringList(HomeCardDismissals::kPreferenceKey, {"a", "c"}));
  Preferences::setStorage(storage);  // the load reads the storage again, so it waits
  toolkit::async::Future<void> loading = cards.load();
  cards.dismiss("b").ignore();
  settleVoid(loading);
  EXPECT_EQ(cards.keys(), (Strings{"a", "c", "b"}));
  EXPECT_TRUE(cards.isDismissed("a"));
}

TEST_F(HomeCardDismissalsTest, LoadOfAnUnreadableValueStillMarksLoadedAndRaisesTheCounter) {
  await(prefs()->setString(HomeCardDismissals::kPreferenceKey, "not a list"));
  settleVoid(cards.load());
  EXPECT_EQ(cards.changes().value(), 1);
  EXPECT_TRUE(cards.keys().empty());
  // Once per process.
  settleVoid(cards.load());
  EXPECT_EQ(cards.changes().value(), 1);
  EXPECT_EQ(prefs()->getString(HomeCardDismissals::kPreferenceKey), "not a list");
}

TEST_F(HomeCardDismissalsTest, ReconcileDropsOnlyKeysThatAreNoLongerLive) {
  // Nothing dismissed: nothing happens.
  settleVoid(cards.reconcile({}));
  EXPECT_EQ(cards.changes().value(), 0);
  EXPECT_EQ(storage->writeCount, 0);

  settleVoid(cards.dismiss("a"));
  settleVoid(cards.dismiss("b"));
  const int writes = storage->writeCount;
  settleVoid(cards.reconcile({"a", "b", "z"}));
  EXPECT_EQ(storage->writeCount, writes);
  EXPECT_EQ(cards.changes().value(), 2);

  settleVoid(cards.reconcile({"b"}));
  EXPECT_EQ(cards.keys(), (Strings{"b"}));
  EXPECT_EQ(cards.changes().value(), 3);
  EXPECT_EQ(stored(), (Strings{"b"}));
}

TEST_F(HomeCardDismissalsTest, AFailedSaveKeepsTheSetAndTheNextChangeWritesAgain) {
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  settleVoid(cards.dismiss("a"));
  EXPECT_TRUE(cards.isDismissed("a"));
  storage->writes = testing::ScriptedPreferencesStorage::Writes::keep;
  settleVoid(cards.dismiss("b"));
  EXPECT_EQ(stored(), (Strings{"a", "b"}));
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
