// Reminder notifications: tied to the signed-in account by payload and by the stored list of
// owned ids, scheduled from a plan, withdrawn when the account changes.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/services/notifications/notifier/tests/local_notifier_fixture.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using plugins::NotificationResponse;
using plugins::NotificationResponseType;
using toolkit::async::Future;

constexpr const char* kOwnedIdsKey = "notifications.reminder_owned_ids.v2";

class LocalNotifierRemindersTest : public testing::LocalNotifierFixture {
 protected:
  std::vector<std::string> storedIds() { return prefs()->getStringList(kOwnedIdsKey).value_or(std::vector<std::string>{}); }

  PlannedNotification planned(std::int64_t id, time::Duration in, std::string payload = "catalog") const {
    return {.id = id, .category = ReminderCategory::renewal, .at = clock.wallNow() + in, .title = "Title " + std::to_string(id),
            .body = "Body", .payload = std::move(payload)};
  }
};

TEST_F(LocalNotifierRemindersTest, AReminderCarriesItsOwnerIsRememberedAndLoggedAndItsTapReachesTheCallback) {
  signIn("acc 1");
  initNotifier();
  await(LocalNotifier::showNow("Body", "Title", 41234, "catalog"));
  const std::optional<plugins::ShownNotification> shown = sim->onScreen(41234);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->payload, "reminder-owner:acc%201|catalog");
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"41234"}));
  executor.runUntilIdle();
  ASSERT_FALSE(ReminderLog::items().value().empty());
  EXPECT_EQ(ReminderLog::items().value().front().payload, "catalog");
  EXPECT_EQ(ReminderLog::items().value().front().category, ReminderCategory::reengagement);

  ASSERT_TRUE(sim->tap(41234));
  executor.runUntilIdle();
  EXPECT_EQ(tapped, (std::vector<std::string>{"catalog#41234"}));
}

// Preferences in memory whose writes of the reminder log wait until the test lets them through.
class HeldLogStorage final : public PreferencesStorage {
 public:
  Future<json::Json> getAll() override { return _inner.getAll(); }
  Future<bool> setValue(std::string key, json::Json value) override {
    if (key.find(ReminderLog::kKey) == std::string::npos) return _inner.setValue(std::move(key), std::move(value));
    toolkit::async::Completer<bool> done;
    _held.push_back({std::move(key), std::move(value), done});
    return done.future();
  }
  Future<bool> remove(std::string key) override { return _inner.remove(std::move(key)); }
  Future<bool> clear() override { return _inner.clear(); }

  bool holding() const { return !_held.empty(); }
  void release() {
    for (Held& h : std::exchange(_held, {})) h.done.tryCompleteFrom(_inner.setValue(std::move(h.key), std::move(h.value)));
  }

 private:
  struct Held {
    std::string key;
    json::Json value;
    toolkit::async::Completer<bool> done;
  };
  MemoryPreferencesStorage _inner;
  std::vector<Held> _held;
};

// The desktop answers the show before the reminder log holds the entry: a click in between
// still reaches the callback once the record is written.
TEST_F(LocalNotifierRemindersTest, ATapBeforeTheShownReminderIsLoggedReachesTheCallback) {
  auto held = std::make_shared<HeldLogStorage>();
  Preferences::setStorage(held);
  signIn("acc-a");
  initNotifier();
  Future<void> showing = LocalNotifier::showNow("Body", "Title", 41234, "service_renewal:7");
  executor.runUntilIdle();
  ASSERT_TRUE(sim->onScreen(41234).has_value());
  ASSERT_TRUE(held->holding());
  ASSERT_TRUE(sim->tap(41234));
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty()) << "a tap before its entry was written";
  held->release();
  executor.runUntilIdle();
  EXPECT_EQ(showing.error(), nullptr);
  EXPECT_EQ(tapped, (std::vector<std::string>{"service_renewal:7#41234"}));
}

TEST_F(LocalNotifierRemindersTest, AReminderWhileSignedOutShowsNothingAndCompletes) {
  initNotifier();
  Future<void> shown = settle(LocalNotifier::showNow("Body", "Title", 41234, "catalog"));
  EXPECT_EQ(shown.error(), nullptr);
  EXPECT_TRUE(sim->shown().empty());
}

TEST_F(LocalNotifierRemindersTest, AnAccountChangeCancelsThePreviousAccountsRemindersAndIgnoresTheirTaps) {
  signIn("acc-a");
  initNotifier();
  await(LocalNotifier::showNow("Body", "Title", 41234, "catalog"));
  await(LocalNotifier::apply({planned(41001, 1h), planned(41002, 2h)}, ReminderAccount::capture()));
  ASSERT_EQ(sim->scheduled().size(), 2u);

  // A tap on A's reminder arrives once B is signed in.
  ASSERT_TRUE(sim->tap(41234));
  signIn("acc-b");
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty());
  EXPECT_TRUE(sim->scheduled().empty());
  EXPECT_FALSE(sim->onScreen(41234).has_value());
  EXPECT_FALSE(prefs()->containsKey(kOwnedIdsKey)) << "nothing left to track";
  executor.advance(3h);
  EXPECT_EQ(sim->shown().size(), 1u) << "A's plan never fires for B";
}

TEST_F(LocalNotifierRemindersTest, TheStoredOwnedIdsReadOnlyValidReminderIdsAndAFullClearRemovesTheKey) {
  signIn("acc-a");
  ASSERT_TRUE(await(prefs()->setStringList(kOwnedIdsKey, {"41000", "abc", "50000", "", "-41001", "41999x"})));
  initNotifier();
  signIn("acc-b");
  executor.runUntilIdle();
  const std::vector<int>& cancelled = sim->cancelled();
  EXPECT_EQ(std::vector<int>(cancelled.begin(), cancelled.end()), (std::vector<int>{41000}));
  EXPECT_FALSE(prefs()->containsKey(kOwnedIdsKey));
}

TEST_F(LocalNotifierRemindersTest, APlanAppliedBeforeInitialisationIsLoggedButNotScheduled) {
  // Signed in when the run starts: no account change is owed a clear.
  signIn("acc-a");
  executor.runUntilIdle();
  LocalNotifier::reset();
  LocalNotifier::configure(sim);
  await(LocalNotifier::apply({planned(41001, 1h), planned(41002, 2h)}, ReminderAccount::capture()));
  executor.runUntilIdle();
  EXPECT_EQ(ReminderLog::items().value().size(), 2u);
  EXPECT_TRUE(sim->scheduled().empty());
  EXPECT_EQ(sim->initializeCalls(), 0) << "apply never initialises";
}

TEST_F(LocalNotifierRemindersTest, APlanIsScheduledOwnedWithThePayButtonForRenewalsAndReplacesTheEarlierOne) {
  signIn("acc-a");
  initNotifier();
  await(LocalNotifier::apply({planned(41001, 1h, "service_renewal:77"), planned(41002, 2h), planned(41003, 3h)},
                             ReminderAccount::capture()));
  EXPECT_EQ(sim->scheduled(), (std::map<int, time::WallTime>{{41001, clock.wallNow() + 1h},
                                                            {41002, clock.wallNow() + 2h},
                                                            {41003, clock.wallNow() + 3h}}));
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"41001", "41002", "41003"}));

  executor.advance(1h);
  const std::optional<plugins::ShownNotification> due = sim->onScreen(41001);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->payload, "reminder-owner:acc-a|service_renewal:77");
  ASSERT_TRUE(due->button.has_value());
  EXPECT_EQ(due->button->label, "Pay");
  EXPECT_EQ(due->button->argument, due->payload);

  // Pressing Pay reaches the callback with the renewal target.
  ASSERT_TRUE(sim->press(41001));
  executor.runUntilIdle();
  EXPECT_EQ(tapped, (std::vector<std::string>{"service_renewal:77#41001"}));

  // A new plan cancels what is still scheduled; the delivered one stays tracked.
  await(LocalNotifier::apply({planned(41010, 5h)}, ReminderAccount::capture()));
  EXPECT_EQ(sim->scheduled(), (std::map<int, time::WallTime>{{41010, clock.wallNow() + 5h}}));
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"41001", "41010"}));
}

TEST_F(LocalNotifierRemindersTest, ATapOnAHiddenOrChangedLogEntryIsIgnored) {
  signIn("acc-a");
  initNotifier();
  await(LocalNotifier::showNow("Body", "Title", 41234, "catalog"));
  executor.runUntilIdle();
  ASSERT_EQ(ReminderLog::items().value().size(), 1u);

  // Another payload under the owner's prefix than the log holds for that id.
  sim->respond({41234, std::nullopt, "reminder-owner:acc-a|home", NotificationResponseType::selectedNotification});
  // Another owner's prefix.
  sim->respond({41234, std::nullopt, "reminder-owner:acc-b|catalog", NotificationResponseType::selectedNotification});
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty());

  ASSERT_TRUE(await(ReminderLog::setHidden(ReminderLog::items().value().front(), true)));
  ASSERT_TRUE(sim->tap(41234));
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty());
}

TEST_F(LocalNotifierRemindersTest, AReminderWaitsForTheOwnerClearThatNeedsTheService) {
  signIn("acc-a");
  sim->answerInitialize(false);
  signIn("acc-b");  // a clear is owed, and no service to run it on
  executor.runUntilIdle();
  Future<void> shown = settle(LocalNotifier::showNow("Body", "Title", 41234, "catalog"));
  ASSERT_NE(shown.error(), nullptr);
  EXPECT_EQ(toolkit::async::messageOf(shown.error()), "Reminder owner cleanup awaits plugin initialization");
  Future<void> applied = settle(LocalNotifier::apply({planned(41001, 1h)}, ReminderAccount::capture()));
  ASSERT_NE(applied.error(), nullptr);
  EXPECT_EQ(toolkit::async::messageOf(applied.error()), "Reminder owner cleanup awaits plugin initialization");
  EXPECT_TRUE(sim->shown().empty());
  EXPECT_TRUE(sim->scheduled().empty());
}

}  // namespace
}  // namespace korvel::app
