#include "app/services/local_stores/purchased_service_intent.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class PurchasedServiceIntentTest : public testing::LocalStoreTest {
 protected:
  PurchasedServiceIntentTest() {
    listener = intent.addScopedListener([this] { ++notified; });
  }
  std::optional<json::Json> storedRecord() {
    std::optional<std::string> text = prefs()->getString(PurchasedServiceIntent::kPreferenceKey);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }

  PurchasedServiceIntent intent;
  int notified = 0;
  toolkit::async::ListenerHandle listener;
};

TEST_F(PurchasedServiceIntentTest, RememberedIntentIsPendingThroughExactlySeventyTwoHours) {
  settleVoid(intent.remember("  42 ", "alice"));
  EXPECT_EQ(notified, 1);
  std::optional<json::Json> record = storedRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["service_id"], "42");
  EXPECT_EQ((*record)["owner"], "alice");
  EXPECT_EQ((*record)["at"], time::formatIso8601(clock.wallNow()));

  executor.advance(72h);
  EXPECT_EQ(intent.pendingFor("alice"), "42");
  executor.advance(1ms);
  EXPECT_EQ(intent.pendingFor("alice"), std::nullopt);
  // Expiry does not clear it.
  EXPECT_EQ(intent.serviceId(), "42");
}

struct OwnerCase {
  const char* stored;
  const char* asked;
  bool pending;
};

TEST_F(PurchasedServiceIntentTest, OwnerCheckPassesWhenEitherSideIsEmptyOrBothAreEqual) {
  const OwnerCase cases[] = {
      {"", "bob", true}, {"alice", "", true}, {"alice", "alice", true}, {"alice", "bob", false}, {"", "", true}};
  for (const OwnerCase& c : cases) {
    settleVoid(intent.remember("7", c.stored));
    EXPECT_EQ(intent.pendingFor(c.asked).has_value(), c.pending) << c.stored << " / " << c.asked;
  }
}

TEST_F(PurchasedServiceIntentTest, BlankIdChangesNothingAndWritesNothing) {
  settleVoid(intent.remember("   ", "alice"));
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(storage->writeCount, 0);
  EXPECT_FALSE(intent.serviceId());
}

TEST_F(PurchasedServiceIntentTest, ForgetClearsOnlyTheHeldServiceOrAny) {
  settleVoid(intent.remember("42", "alice"));
  settleVoid(intent.forget("43"));
  EXPECT_EQ(intent.serviceId(), "42");
  EXPECT_EQ(notified, 1);
  settleVoid(intent.forget("42"));
  EXPECT_FALSE(intent.serviceId());
  EXPECT_EQ(notified, 2);
  EXPECT_FALSE(prefs()->containsKey(PurchasedServiceIntent::kPreferenceKey));

  settleVoid(intent.remember("9", ""));
  settleVoid(intent.forget());
  EXPECT_FALSE(intent.serviceId());
}

TEST_F(PurchasedServiceIntentTest, LoadReadsANumericServiceIdAsItsDecimalText) {
  const std::string at = time::formatIso8601(clock.wallNow());
  await(prefs()->setString(PurchasedServiceIntent::kPreferenceKey,
                           R"({"service_id": 1234, "at": ")" + at + R"("})"));
  settleVoid(intent.load());
  EXPECT_EQ(intent.serviceId(), "1234");
  EXPECT_EQ(intent.owner(), "");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(intent.pendingFor("anyone"), "1234");
}

TEST_F(PurchasedServiceIntentTest, LoadIgnoresUnreadableRecordsWithoutDeletingThem) {
  const char* records[] = {R"({"service_id": "5", "at": "not a time"})", R"({"service_id": "5"})",
                           R"({"at": "2026-01-01T00:00:00.000Z"})", "[1,2]", "{broken"};
  for (const char* record : records) {
    PurchasedServiceIntent fresh;
    await(prefs()->setString(PurchasedServiceIntent::kPreferenceKey, record));
    settleVoid(fresh.load());
    EXPECT_FALSE(fresh.serviceId()) << record;
    EXPECT_TRUE(prefs()->containsKey(PurchasedServiceIntent::kPreferenceKey));
  }
}

TEST_F(PurchasedServiceIntentTest, LoadAfterRememberKeepsTheFresherIntent) {
  await(prefs()->setString(PurchasedServiceIntent::kPreferenceKey,
                           R"({"service_id": "old", "owner": "x", "at": "2026-01-01T00:00:00.000Z"})"));
  settleVoid(intent.remember("new", "alice"));
  settleVoid(intent.load());
  EXPECT_EQ(intent.serviceId(), "new");
  EXPECT_EQ(intent.owner(), "alice");
}

TEST_F(PurchasedServiceIntentTest, LoadStartedBeforeRememberKeepsTheRememberedIntent) {
  await(prefs()->setString(PurchasedServiceIntent::kPreferenceKey,
                           R"({"service_id": "old", "at": "2026-01-01T00:00:00.000Z"})"));
  Preferences::setStorage(storage);  // the next load reads the storage again, so it waits
  toolkit::async::Future<void> loading = intent.load();
  intent.remember("new", "alice").ignore();
  settleVoid(loading);
  EXPECT_EQ(intent.serviceId(), "new");
}

TEST_F(PurchasedServiceIntentTest, AFailingStoreKeepsTheIntentInMemory) {
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  settleVoid(intent.remember("42", "alice"));
  EXPECT_EQ(intent.pendingFor("alice"), "42");
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
