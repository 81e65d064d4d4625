/*
 * Runs the scheduler in a simulated world of clock, backend, preferences and notifier, and checks
 * its effects from outside. A typical test signs in through warmUp(), sets off a trigger, moves
 * the clock past the 2 s debounce and compares the last plan with the reminders the notifier holds
 * and the keys stored for the account. Notification ids tell the reminder families apart: the
 * 411xx ids are checkout nudges, 412xx onboarding, 413xx renewal countdowns. The scheduler is a
 * single shared instance, so tests that count runs measure against a baseline taken once earlier
 * runs have died down.
 */
#include "app/services/notifications/scheduler/reminder_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/notifications/checkout/checkout_breadcrumb_store.h"
#include "app/services/notifications/push/push_permission_gate.h"
#include "app/services/notifications/scheduler/reminder_facts.h"
#include "app/services/notifications/scheduler/tests/scheduler_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::backend::OrderRoutes;
using korvel::testing::backend::ServicesRoutes;

class ReminderSchedulerTest : public testing::SchedulerWorld {
 protected:
  // A signed-in account whose first runs (and the ones their own writes trigger) are over,
  // with the permission question behind it.
  void warmUp(const std::string& owner = "acc-1") {
    // Stored before the sign-in, so the account's first run already finds the permission question
    // asked.
    ASSERT_TRUE(await(prefs()->setBool(PushPermissionGate::kAskedKey, true)));
    signIn(owner);
    settleRun();
    // A run's own writes can trigger further runs, each after another 2 s. The 30 s lets them
    // finish, or they would be counted in a test's runs() difference.
    executor.advance(30s);
    executor.runUntilIdle();
  }
  std::set<int> scheduledIds() const {
    std::set<int> ids;
    for (const auto& [id, at] : sim->scheduled()) ids.insert(id);
    return ids;
  }
  // Ids are narrowed to int so that this set compares directly with scheduledIds().
  static std::set<int> planIds() {
    std::set<int> ids;
    for (const PlannedNotification& p : ReminderScheduler::instance().lastPlan()) ids.insert(static_cast<int>(p.id));
    return ids;
  }
  std::size_t shownTitled(const std::string& title) const {
    return static_cast<std::size_t>(std::count_if(sim->shown().begin(), sim->shown().end(),
                                                  [&](const auto& n) { return n.title == title; }));
  }
  // The backend's present services, handed in as the home screen does after its fetch.
  void handInServices() {
    json::Json list;
    {
      // The block releases the backend's lock before the list is parsed and the scheduler is
      // called; the list itself outlives it.
      auto lock = korvel::testing::backend::lockState(backend.state());
      list = backend.state().services(lock);
    }
    std::optional<ActiveServiceList> services = activeServicesFromBody(json::Json{{"data", list}});
    ASSERT_TRUE(services.has_value());
    // refresh() does nothing for a scope that is not current, so the scope is captured right here,
    // together with the list it belongs to.
    ReminderScheduler::refresh(ReminderAccount::capture(), *services).ignore();
  }
  // The range is half open: 41100 to 41200 takes 41199 but not 41200, so neighbouring families
  // don't overlap.
  static bool anyIn(const std::set<int>& ids, int from, int to) {
    return std::any_of(ids.begin(), ids.end(), [&](int id) { return id >= from && id < to; });
  }
};

TEST_F(ReminderSchedulerTest, ARunSchedulesThePlanThroughTheNotifierAndTheRemindersFireOnTime) {
  // Set before the sign-in, so the first run already finds the order.
  backend.module<OrderRoutes>().setPendingOrders(json::Json::array(
      {{{"invoice_id", "inv-9"}, {"service_id", "77"}, {"amount", "5"}, {"currency", "EUR"}, {"location", "Oslo"},
        {"date_billed", "2027-01-19T10:00:00Z"}}}));
  // warmUp() is left out on purpose: it would store the asked flag itself, and the check below
  // that the run asked for the permission would prove nothing.
  signIn("acc-1");
  ReminderScheduler::refresh().ignore();
  // One millisecond short of the 2 s debounce.
  executor.advance(1999ms);
  executor.runUntilIdle();
  EXPECT_EQ(runs(), 0u) << "nothing before the debounce ran out";
  settleRun();
  ASSERT_EQ(runs(), 1u);

  // A copy, because lastPlan() returns a reference to the scheduler's own list, which a later run
  // replaces while the clock moves on below.
  const std::vector<PlannedNotification> plan = ReminderScheduler::instance().lastPlan();
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(ReminderScheduler::lastPlanSize(), plan.size());
  EXPECT_EQ(scheduledIds(), planIds()) << "every planned reminder is scheduled, nothing else";
  EXPECT_TRUE(anyIn(planIds(), 41300, 41400)) << "the backend's services bring their renewal countdown";
  EXPECT_TRUE(anyIn(planIds(), 41100, 41200)) << "the backend's pending order brings a checkout nudge";
  EXPECT_EQ(backend.module<OrderRoutes>().pendingReads(), 1);
  EXPECT_EQ(prefs()->getBool("notifications.ever_had_service.owner.acc-1"), true);
  EXPECT_EQ(prefs()->getBool(PushPermissionGate::kAskedKey), true) << "a reminder within 7 days: asked once";
  EXPECT_TRUE(prefs()->getString("notifications.first_seen_no_service.owner.acc-1") == std::nullopt)
      << "an account with services is never 'first seen without one'";

  // The earliest reminder fires at its time, with the owner bound to its payload.
  const PlannedNotification first = plan.front();
  // Advances by the time left until the reminder plus one second, so the clock ends just past it.
  executor.advance(first.at - clock.wallNow() + 1s);
  executor.runUntilIdle();
  const auto shown = std::find_if(sim->shown().begin(), sim->shown().end(),
                                  [&](const auto& n) { return n.id == static_cast<int>(first.id); });
  ASSERT_NE(shown, sim->shown().end());
  EXPECT_EQ(shown->title, first.title);
  EXPECT_EQ(shown->payload, "reminder-owner:acc-1|" + first.payload);
}

TEST_F(ReminderSchedulerTest, ABurstOfTriggersMakesOneRunTwoSecondsAfterTheLast) {
  warmUp();
  const std::size_t before = runs();
  // The triggers fall at 0, 200, 400, 600 and 800 ms, each moving the pending timer; the loop ends
  // 200 ms after the last one.
  for (int i = 0; i < 5; ++i) {
    ReminderScheduler::refresh().ignore();
    executor.advance(200ms);
  }
  // 2000 - 200 - 1 = 1799 ms more brings the clock to 1999 ms after the last trigger, though 2799
  // ms after the first. A timer that kept its first deadline would have fired by now.
  executor.advance(2s - 200ms - 1ms);
  executor.runUntilIdle();
  EXPECT_EQ(runs(), before);
  executor.advance(1ms);
  executor.runUntilIdle();
  EXPECT_EQ(runs(), before + 1);
  executor.advance(30s);
  EXPECT_EQ(runs(), before + 1);
}

TEST_F(ReminderSchedulerTest, TriggersDuringARunMakeExactlyOneMoreRun) {
  warmUp();
  const std::size_t before = runs();
  // Keeps the run open: it starts at 2 s, so the delayed answer comes at 12 s at the earliest. The
  // loop's triggers at 2, 4.5 and 7 s have their timers run out at 4, 6.5 and 9 s, all within the
  // run.
  delays["GET /services/suspended"] = 10s;
  ReminderScheduler::refresh().ignore();
  executor.advance(2s);
  executor.runUntilIdle();
  ASSERT_TRUE(ReminderScheduler::instance().running());
  for (int i = 0; i < 3; ++i) {
    ReminderScheduler::refresh().ignore();
    executor.advance(2500ms);  // each one's debounce runs out while the run still waits
  }
  // Lifted so that the follow-up run is not held for 10 s as well.
  delays.clear();
  executor.advance(60s);
  executor.runUntilIdle();
  EXPECT_FALSE(ReminderScheduler::instance().running());
  // One for the run that was held, one for the three triggers together.
  EXPECT_EQ(runs(), before + 2);
}

// The listeners the scheduler installs when it is created: each trigger makes one run.
TEST_F(ReminderSchedulerTest, EachTriggerTheSchedulerListensToMakesOneRun) {
  // The trial entry reads the account revision when it is called, not when the table is built, so
  // the verdict carries the revision current at that moment.
  const std::vector<std::pair<std::string, std::function<void()>>> triggers{
      {"settings revision", [] { NotificationSettingsStore::revision().raise(); }},
      {"trial verdict", [] { TrialAtCheckout::instance().record(false, MyAPI::accountRevision().value()); }},
      {"account revision", [] { MyAPI::accountRevision().raise(); }},
  };
  warmUp();
  for (const auto& [name, trigger] : triggers) {
    SCOPED_TRACE(name);
    const std::size_t before = runs();
    trigger();
    // Half the debounce: the trigger must not start a run directly.
    executor.advance(1s);
    EXPECT_EQ(runs(), before);
    settleRun();
    EXPECT_EQ(runs(), before + 1);
    executor.advance(30s);
    EXPECT_EQ(runs(), before + 1);
  }
}

TEST_F(ReminderSchedulerTest, AnAccountChangeDuringARunSchedulesNothingForTheOldAccount) {
  warmUp("acc-1");
  ASSERT_FALSE(scheduledIds().empty());
  delays["GET /services/suspended"] = 10s;
  ReminderScheduler::refresh().ignore();
  executor.advance(2s);
  executor.runUntilIdle();
  ASSERT_TRUE(ReminderScheduler::instance().running());

  // The waiting run captured acc-1's scope; changing the account now makes its next scope check
  // fail.
  signIn("acc-2");
  // Stops as soon as the run ends instead of after a fixed time, so the checks below see the state
  // before acc-2 has a plan of its own.
  executor.advanceUntil([] { return !ReminderScheduler::instance().running(); }, 1min);
  executor.runUntilIdle();
  EXPECT_TRUE(scheduledIds().empty()) << "the old account's reminders went and its run applied nothing";
  EXPECT_EQ(ReminderScheduler::lastPlanSize(), 0u);

  delays.clear();
  const std::size_t fetches = sent("GET", "/services/active");
  settleRun();
  executor.advance(30s);
  ASSERT_FALSE(scheduledIds().empty()) << "the new account's own run";
  EXPECT_GT(sent("GET", "/services/active"), fetches) << "the old account's services were not reused";
  const PlannedNotification first = ReminderScheduler::instance().lastPlan().front();
  executor.advance(first.at - clock.wallNow() + 1s);
  executor.runUntilIdle();
  ASSERT_TRUE(sim->onScreen(static_cast<int>(first.id)).has_value());
  EXPECT_TRUE(sim->onScreen(static_cast<int>(first.id))->payload.starts_with("reminder-owner:acc-2|"));
}

TEST_F(ReminderSchedulerTest, AnOpenedCheckoutIsRemindedAboutUntilItIsFinished) {
  warmUp();
  // Shows that the backend brings no checkout nudges by default, so those found later come from
  // the breadcrumb.
  ASSERT_FALSE(anyIn(planIds(), 41100, 41200));
  await(ReminderScheduler::onCheckoutStarted({.startedAt = clock.wallNow(), .kind = "web", .freeTrial = true}));
  EXPECT_TRUE(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())).has_value());
  settleRun();
  EXPECT_TRUE(anyIn(planIds(), 41100, 41200)) << "the checkout's nudges";
  EXPECT_TRUE(anyIn(scheduledIds(), 41100, 41200));

  // This removes the breadcrumb, but nudges already scheduled stay until the next run replaces the
  // plan, hence the settleRun() before the last checks.
  await(ReminderScheduler::onCheckoutFinished());
  EXPECT_FALSE(await(CheckoutBreadcrumbStore::load(ReminderAccount::capture())).has_value());
  settleRun();
  EXPECT_FALSE(anyIn(planIds(), 41100, 41200));
  EXPECT_FALSE(anyIn(scheduledIds(), 41100, 41200)) << "the nudges were cancelled";
}

TEST_F(ReminderSchedulerTest, NotificationsOffScheduleNothingAndClearTheLastPlan) {
  warmUp();
  // Without a plan to start from, the empty results at the end would prove nothing.
  ASSERT_GT(ReminderScheduler::lastPlanSize(), 0u);
  ASSERT_FALSE(scheduledIds().empty());
  const NotificationSettings settings = await(NotificationSettingsStore::load());
  // No refresh() follows: the scheduler listens to the settings revision, and the save itself sets
  // off the run that clears the plan.
  ASSERT_TRUE(await(NotificationSettingsStore::save(settings.copyWith({.enabled = false}))));
  settleRun();
  EXPECT_EQ(ReminderScheduler::lastPlanSize(), 0u);
  EXPECT_TRUE(scheduledIds().empty());
}

TEST_F(ReminderSchedulerTest, NotificationsOffFromTheStartNeverAskForThePermission) {
  signIn("acc-1");
  const NotificationSettings settings = await(NotificationSettingsStore::load());
  // Saved before the first run settles, so that run already finds notifications off.
  ASSERT_TRUE(await(NotificationSettingsStore::save(settings.copyWith({.enabled = false}))));
  settleRun();
  executor.advance(30s);
  EXPECT_EQ(runs(), 0u) << "nothing is gathered for a plan that cannot be shown";
  EXPECT_TRUE(scheduledIds().empty());
  // The key must be absent, not merely false: the question was never reached.
  EXPECT_FALSE(prefs()->getBool(PushPermissionGate::kAskedKey).has_value());
}

TEST_F(ReminderSchedulerTest, SigningOutCancelsEveryReminderAndEmptiesTheLastPlan) {
  warmUp();
  ASSERT_FALSE(scheduledIds().empty());
  // The order matters. clearAccountState() drops an account's scheduler keys only while an owner
  // is signed in; after the sign-out it leaves acc-1's stored facts alone, which the last check
  // relies on.
  signOut();
  ReminderScheduler::clearAccountState().ignore();
  settleRun();
  EXPECT_TRUE(scheduledIds().empty());
  EXPECT_EQ(ReminderScheduler::lastPlanSize(), 0u);
  EXPECT_EQ(prefs()->getBool("notifications.ever_had_service.owner.acc-1"), true)
      << "the signed-out account's facts stay for its next sign-in";
}

TEST_F(ReminderSchedulerTest, ASuspendedServiceIsAnnouncedAtOnceAndOnlyOnce) {
  const json::Json oslo = json::Json::array({{{"id", 1101}, {"location_name", "Oslo"}, {"price", "4.5"},
                                              {"currency", "USD"}, {"restore_until", "2027-02-10T12:00:00Z"}}});
  backend.module<ServicesRoutes>().setSuspended(oslo);
  warmUp();
  // Still one after the further runs inside warmUp(), so those did not repeat it.
  EXPECT_EQ(shownTitled("notif_suspended_title"), 1u) << "shown at once, not at a planned time";
  EXPECT_EQ(listOf("acc-1", "notifications.suspended_announced.v1"), std::vector<std::string>{"1101"});
  for (const PlannedNotification& p : ReminderScheduler::instance().lastPlan()) {
    EXPECT_NE(p.serverKey, ReminderScheduler::kShownAtOnceKey) << "the notice is not part of the schedule";
  }

  ReminderScheduler::refresh().ignore();
  settleRun();
  executor.advance(10min);
  EXPECT_EQ(shownTitled("notif_suspended_title"), 1u) << "announced before";

  // The suspension ends: the announced list goes, so a new suspension is announced again.
  backend.module<ServicesRoutes>().setSuspended(json::Json::array());
  // This run in between is needed: it sees the empty list and drops the announced ids. Without it
  // 1101 would still count as announced and the second notice would not appear.
  ReminderScheduler::refresh().ignore();
  settleRun();
  EXPECT_FALSE(listOf("acc-1", "notifications.suspended_announced.v1").has_value());
  backend.module<ServicesRoutes>().setSuspended(oslo);
  ReminderScheduler::refresh().ignore();
  settleRun();
  EXPECT_EQ(shownTitled("notif_suspended_title"), 2u);
}

TEST_F(ReminderSchedulerTest, ABillingIssueKeepsTheTimeItWasFirstSeenPerService) {
  changeService("1001", [](json::Json& s) { s["billing_issue"] = "card_declined"; });
  // Taken before the first run, as the lower bound for the stored start.
  const time::WallTime start = clock.wallNow();
  warmUp();
  const std::optional<std::vector<std::string>> first = listOf("acc-1", "notifications.billing_issue_since.v1");
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->size(), 1u);
  const auto since = reminder_facts::parseBillingIssueSince(*first);
  ASSERT_TRUE(since.contains("1001"));
  EXPECT_GE(since.at("1001"), start);
  // Five seconds cover the debounce but not the 30 s warmUp() goes on for, so a start rewritten by
  // a run late in the warm-up would fail here.
  EXPECT_LE(since.at("1001"), start + 5s);
  EXPECT_TRUE(anyIn(planIds(), 41500, 41600));

  // A day later the issue is still there: its start stays.
  executor.advance(24h);
  ReminderScheduler::refresh().ignore();
  settleRun();
  EXPECT_EQ(listOf("acc-1", "notifications.billing_issue_since.v1"), first);

  // Another service's issue gets its own start; the solved one's entry goes.
  changeService("1001", [](json::Json& s) { s.erase("billing_issue"); });
  changeService("1002", [](json::Json& s) { s["billing_issue"] = "card_expired"; });
  // A plain refresh() brings no list with it; handing one in makes sure this run sees both
  // changes.
  handInServices();
  settleRun();
  const auto later = reminder_facts::parseBillingIssueSince(*listOf("acc-1", "notifications.billing_issue_since.v1"));
  EXPECT_FALSE(later.contains("1001"));
  ASSERT_TRUE(later.contains("1002"));
  // The start of 1001 lies within 5 s of the test's beginning, so carrying it over to 1002 would
  // fail this bound.
  EXPECT_GE(later.at("1002"), start + 24h);

  changeService("1002", [](json::Json& s) { s.erase("billing_issue"); });
  handInServices();
  settleRun();
  // With the last issue solved the key itself is removed, not kept as an empty list.
  EXPECT_FALSE(listOf("acc-1", "notifications.billing_issue_since.v1").has_value());
}

TEST_F(ReminderSchedulerTest, TheAccountsCreationTimeIsAskedForUntilItIsStored) {
  answerAccountInfo();
  warmUp();
  const std::optional<std::string> created = prefs()->getString("notifications.account_created_at.owner.acc-1");
  ASSERT_TRUE(created.has_value());
  // Compares the parsed times, so two spellings of the same instant match.
  EXPECT_EQ(time::parseIso8601(*created), time::parseIso8601((*accountInfo)["data"]["created_at"].get<std::string>()))
      << "the account info's creation time";
  const std::size_t reads = sent("GET", "/account/info");
  // No exact count, since runs may ask again until the time is stored; only the count after that
  // must stand still.
  EXPECT_GE(reads, 1u);
  ReminderScheduler::refresh().ignore();
  settleRun();
  EXPECT_EQ(sent("GET", "/account/info"), reads) << "stored: not asked again";
  EXPECT_FALSE(prefs()->getString("notifications.first_seen_no_service.owner.acc-1").has_value());
}

TEST_F(ReminderSchedulerTest, AnAccountWithoutServicesIsFirstSeenOnce) {
  dropAllServices();
  const time::WallTime start = clock.wallNow();
  warmUp();
  const std::optional<std::string> seen = prefs()->getString("notifications.first_seen_no_service.owner.acc-1");
  ASSERT_TRUE(seen.has_value());
  const std::optional<time::WallTime> at = time::toWallTime(*time::parseIso8601(*seen));
  ASSERT_TRUE(at.has_value());
  EXPECT_GE(*at, start);
  EXPECT_LE(*at, start + 5s);
  EXPECT_TRUE(anyIn(planIds(), 41200, 41300)) << "onboarding reminders from that time";
  // Left unset rather than stored as false.
  EXPECT_FALSE(prefs()->getBool("notifications.ever_had_service.owner.acc-1").has_value());

  executor.advance(24h);
  ReminderScheduler::refresh().ignore();
  settleRun();
  // If a later run moved this time, the onboarding reminders counted from it would slip by a day.
  EXPECT_EQ(prefs()->getString("notifications.first_seen_no_service.owner.acc-1"), seen);
}

TEST_F(ReminderSchedulerTest, TheStoredBillingIssueListReadsOnlyWholeEntries) {
  // Of the five entries two are kept: "b" has an unreadable time, "c" has no bar and "d" has a
  // third part, while the last one, which begins with the bar, still counts as whole.
  const auto read = reminder_facts::parseBillingIssueSince(
      {"a|2027-01-01T00:00:00Z", "b|not a time", "c", "d|2027-01-01T00:00:00Z|x", "|2027-01-02T00:00:00Z"});
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at("a"), testing::utc("2027-01-01T00:00:00Z"));
  EXPECT_TRUE(read.contains(""));
}

}  // namespace
}  // namespace korvel::app
