// The notifications page on virtual time, over the real settings store (memory preferences
// and the backend's copy through a scripted fake), the real notifier over the simulated
// desktop notifications, and the account as the API client holds it.

#include "app/features/notifications_settings/notifications_page.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/notifications_settings/notifications_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/preferences/preferences.h"
#include "app/services/preferences/preferences_storage.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/tv/tv_focusable.h"
#include "lib/json/reader.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using namespace std::chrono_literals;
using notifications_page::NotificationsPageState;
using toolkit::async::Completer;
using toolkit::async::Future;

// The same table serves as the chosen language and as the English fallback, so a key it lacks is
// found in neither. notifications_cat_renewal_title is one such key, and a test relies on it
// showing as itself. Adding it here would break that test.
std::shared_ptr<const toolkit::l10n::Localizations> texts(const char* language = "en") {
  const auto t = toolkit::l10n::Translations::parse(R"({
    "notifications_settings_title": "Notifications",
    "notifications_master_title": "Allow notifications", "notifications_master_desc": "All reminders",
    "notifications_permission_title": "Permission",
    "notifications_permission_granted": "Allowed", "notifications_permission_denied": "Blocked",
    "notifications_permission_unknown": "Not checked",
    "notifications_permission_request": "Ask", "notifications_open_system_settings": "Open settings",
    "notifications_categories_title": "Reminders",
    "notifications_cat_checkout_title": "Checkout",
    "notifications_frequency_title": "How often", "notifications_frequency_rare": "Rarely",
    "notifications_frequency_normal": "Normal", "notifications_frequency_frequent": "Often",
    "notifications_frequency_desc_rare": "Few", "notifications_frequency_desc_normal": "Some",
    "notifications_frequency_desc_frequent": "Many",
    "notifications_quiet_hours_title": "Quiet hours",
    "notifications_quiet_hours_desc": "Quiet from {start} to {end}",
    "notifications_send_test": "Send test",
    "notifications_test_title": "Test title", "notifications_test_body": "Test body",
    "notifications_planned_count": "Planned: {count}",
    "notifications_language_note": "Languages",
    "unexpected_error": "Something went wrong"})");
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale(language), t,
                                                               toolkit::l10n::Locale("en"), t);
}

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Memory storage whose writes the test can hold, answer one by one, or refuse.
class HeldStorage final : public PreferencesStorage {
 public:
  explicit HeldStorage(toolkit::async::Executor& executor) : _executor(executor) {}
  Future<json::Json> getAll() override { return memory.getAll(); }
  // refuse is checked before hold, so with both set a write is refused at once and never queued. A
  // refused or held write leaves memory untouched. Reads go straight to memory whatever the flags
  // say, which lets a test load settings while writes are failing or waiting.
  Future<bool> setValue(std::string key, json::Json value) override {
    if (refuse) return toolkit::async::makeReadyFuture(false);
    if (!hold) return memory.setValue(std::move(key), std::move(value));
    held.emplace_back(Write{std::move(key), std::move(value), Completer<bool>(_executor)});
    return held.back().answer.future();
  }
  Future<bool> remove(std::string key) override { return memory.remove(std::move(key)); }
  Future<bool> clear() override { return memory.clear(); }

  // Answers the oldest held write: kept (and stored) or refused.
  void answer(bool keep) {
    ASSERT_FALSE(held.empty());
    // The entry is taken out of the queue before it is completed, so a further write started by
    // the answer joins a queue that no longer holds this one.
    Write write = std::move(held.front());
    held.pop_front();
    // Memory is written before the answer is given, so whoever the answer wakes already reads the
    // new value.
    if (keep) memory.setValue(write.key, write.value).ignore();
    write.answer.complete(keep);
  }

  struct Write {
    std::string key;
    json::Json value;
    Completer<bool> answer;
  };
  MemoryPreferencesStorage memory;
  bool refuse = false;
  bool hold = false;
  std::deque<Write> held;

 private:
  // Held by reference, so the executor must outlive the storage and the completers made from it.
  toolkit::async::Executor& _executor;
};

// Every test gets one signed-in account, acc-1, a backend that accepts everything, and a page that
// is not mounted yet. A test first prepares the storage, token or tunnel and then calls show(),
// since the page reads them as it opens. The services behind the page are static, so the
// destructor has to undo each thing the constructor installed.
class NotificationsPageTest : public ::testing::Test {
 protected:
  NotificationsPageTest() {
    // The storage goes in before the store is reset and before anyone signs in, so nothing the
    // fixture starts can read the storage of an earlier test.
    Preferences::setStorage(storage);
    NotificationSettingsStore::reset();
    ReminderScheduler::reset();
    LocalNotifier::reset();
    LocalNotifier::configure(desktop);
    signIn("acc-1");
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), backend));
    // Dropped after the new context is set, so the next request is made through this test's fake
    // backend and not through a client kept from before.
    MyAPI::dropHttpClient();
    resetAnalytics();
    // Any request gets a success with an empty data object. Pushes of the settings therefore work
    // by default, while a question about the free tier learns of no limits until a test installs
    // its own handler.
    backend->setHandler([](const http::FakeRequest&) {
      return http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", json::Json::object()}});
    });
    NoticeReports::setReporter([this](const NoticeReport& report) { reports.push_back(report); });
    // Stands in for the real release so that tests can count the calls. Both this hook and the
    // reporter above capture the fixture, so the destructor must replace them before the fixture
    // is gone.
    NotificationsPageState::_releaseFreeSession = [this] {
      ++releases;
      return toolkit::async::makeReadyFuture(true);
    };
  }
  ~NotificationsPageTest() override {
    // The page goes first, while the services it listens to are still in place. The idle run then
    // finishes work it had started, before the hooks and stores are taken away.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    NotificationsPageState::_releaseFreeSession = &FreeVpnConnection::release;
    NoticeReports::setReporter({});
    ApiEndpoint::setContext({});
    MyAPI::dropHttpClient();
    resetAnalytics();
    ReminderScheduler::reset();
    LocalNotifier::reset();
    NotificationSettingsStore::reset();
    MyAPI::accessToken.reset();
    MyAPI::accountRevision().raise();
    Preferences::setStorage(nullptr);
  }

  // The analytics delivery keeps clients made on a test's loop: each test starts without.
  static void resetAnalytics() {
    TrialOfferAnalytics::reset();
    ClientDiagnostics::reset();
    AnalyticsQueueWriter::resetForTesting();
  }
  // The token changes before the revision is raised, because listeners react to the raise and must
  // find the new account by then. A page on screen resets itself during this call, without waiting
  // for a settle().
  static void signIn(const std::string& owner) {
    MyAPI::accessToken = testing::accessTokenOf(owner);
    MyAPI::accountRevision().raise();
  }

  void show() {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = texts(),
         .child = ui::Navigator::create(
             {.routes = {{"/", [](ui::BuildContext&) { return NotificationsPage::create({}); }}}})}));
    settle();
  }
  // The idle run lets pending loads and saves finish, and the pumps then draw what they changed.
  // Checks on widgets made straight after a tap, without this, would see the page before its save
  // was answered.
  void settle() {
    tester.idle();
    tester.pump();
    tester.pump();
  }
  void tapKey(const std::string& name) {
    tester.tap(find::byKey(key(name)));
    settle();
  }

  // Gives the live state of the mounted page, so show() must have run. The reference is valid only
  // until the page is unmounted, which is why tests call page() anew each time instead of keeping
  // it. A state of another type would throw from the cast.
  NotificationsPageState& page() {
    return dynamic_cast<NotificationsPageState&>(*tester.element(find::byType<NotificationsPage>()).stateBase());
  }
  const ui::Switch& toggle(const std::string& name) { return tester.widget<ui::Switch>(find::byKey(key(name))); }
  // A switch counts as disabled when it has no onChanged callback; there is no separate flag to
  // read. The frequency segments below work the same way through onTap.
  bool enabled(const std::string& name) { return static_cast<bool>(toggle(name).props.onChanged); }
  bool segmentEnabled(const std::string& name) {
    return static_cast<bool>(tester.widget<TvFocusable>(find::byKey(key(name))).props.onTap);
  }
  std::size_t shown(const std::string& text) { return find::text(text).count(); }

  // Reads through the settings store and not from the page, so a test can tell what was saved from
  // what is merely shown. After a refused save the two differ.
  NotificationSettings stored() {
    auto loading = NotificationSettingsStore::load();
    tester.idle();
    EXPECT_TRUE(loading.isReady());
    return loading.value();
  }
  // Saves behind the page's back and without a push, so setup never adds to the bodies that
  // pushed() returns. A page that is already mounted still notices the save and reloads. The
  // assertion leaves only this helper, so the calling test goes on after a failure here.
  void store(const NotificationSettings& settings) {
    auto saving = NotificationSettingsStore::save(settings, /*push=*/false);
    tester.idle();
    ASSERT_TRUE(saving.isReady() && saving.value());
  }
  // The bodies the backend's copy was sent.
  std::vector<json::Json> pushed() const {
    // Keeps the order in which the requests were made, so back() is the latest save. Other
    // requests, such as the one for the free tier's capabilities, are left out by the method and
    // the end of the address.
    std::vector<json::Json> out;
    for (const auto& r : backend->requests()) {
      if (r.method == "PUT" && r.url.ends_with("/account/notification-settings")) out.push_back(json::parse(r.body).value());
    }
    return out;
  }
  NotificationPermission answeredPermission() {
    auto asking = LocalNotifier::checkPermission();
    tester.idle();
    EXPECT_TRUE(asking.isReady());
    return asking.value();
  }

  // The order of these members matters. The storage, the desktop notifications and the backend are
  // all built from the tester's executor, so the tester must be declared above them. Members are
  // destroyed in reverse, so those three let go of the executor before the tester goes.
  testing::ScopedConnectionState controller;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 2400}, .fonts = ui::text_testing::testFontRegistry()}};
  std::shared_ptr<HeldStorage> storage = std::make_shared<HeldStorage>(tester.executor());
  std::shared_ptr<plugins::SimLocalNotifications> desktop =
      std::make_shared<plugins::SimLocalNotifications>(tester.executor());
  std::shared_ptr<http::FakeHttpAdapter> backend = http::FakeHttpAdapter::create(tester.executor());
  std::vector<NoticeReport> reports;
  int releases = 0;
};

TEST_F(NotificationsPageTest, ShowsTheAccountsStoredSettings) {
  // Quiet hours, e-mail and three of the four categories are turned away from their defaults, so a
  // page that ignored the stored settings would fail here. The master switch is left on and must
  // show as on.
  store(NotificationSettings().copyWith(
      {.categories = std::set<ReminderCategory>{ReminderCategory::renewal}, .frequency = ReminderFrequency::rare,
       .quietHours = false, .emailEnabled = false}));
  show();
  EXPECT_FALSE(page()._loading);
  EXPECT_TRUE(toggle(NotificationsPage::kMasterKey).props.value);
  EXPECT_FALSE(toggle(NotificationsPage::kEmailKey).props.value);
  EXPECT_EQ(shown("Account Email notifications"), 1u);
  for (const char* name : {"onboarding", "checkout", "reengagement"}) {
    EXPECT_FALSE(toggle(std::string("notifications-cat-") + name).props.value) << name;
  }
  EXPECT_TRUE(toggle("notifications-cat-renewal").props.value);
  EXPECT_EQ(shown("Few"), 1u) << "the rare frequency's description";
  EXPECT_TRUE(segmentEnabled("notifications-frequency-normal"));
  EXPECT_FALSE(toggle(NotificationsPage::kQuietHoursKey).props.value);
  // The description is filled in even though quiet hours are off in these settings.
  EXPECT_EQ(shown("Quiet from 22 to 9"), 1u) << "the hours as plain numbers";
  EXPECT_EQ(shown("Planned: 0"), 1u);
  EXPECT_EQ(shown("Checkout"), 1u);
  EXPECT_EQ(find::text("notifications_cat_renewal_title").count(), 1u) << "a key the texts lack shows as itself";
}

// What the page should show is taken from the notifier itself in each case, not written down as a
// fixed answer. The test therefore checks how an answer is turned into a line and a button, and
// stays valid if the simulated desktop answers differently.
TEST_F(NotificationsPageTest, ThePermissionIsShownAsTheNotifierAnswersIt) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  const std::vector<Case> cases = {
      {"notifier not initialised", [] {}},
      {"notifier initialised",
       [this] {
         auto init = LocalNotifier::init([](std::string, std::optional<int>) {},
                                         [] { return toolkit::async::makeReadyFuture(true); });
         tester.idle();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an uninitialised notifier over the same desktop, so the initialisation
    // made by one case cannot leak into the next.
    LocalNotifier::reset();
    LocalNotifier::configure(desktop);
    c.setUp();
    const NotificationPermission answered = answeredPermission();
    // The old page is removed first so that show() builds a new state which asks for the
    // permission again. A page kept from the previous case would still hold the earlier answer.
    tester.pumpWidget(ui::SizedBox::create({}));
    show();
    EXPECT_EQ(page()._permission, answered);
    const char* line = answered == NotificationPermission::granted  ? "Allowed"
                       : answered == NotificationPermission::denied ? "Blocked"
                                                                    : "Not checked";
    EXPECT_EQ(shown(line), 1u);
    const std::size_t buttons = find::byKey(key(NotificationsPage::kPermissionRequestKey)).count();
    // One key serves both the asking button and the one that opens the system settings, so the
    // count only tells that some button is there. The label checks below tell which one it is.
    EXPECT_EQ(buttons, answered == NotificationPermission::granted ? 0u : 1u);
    if (answered == NotificationPermission::unknown) {
      EXPECT_EQ(shown("Ask"), 1u);
    }
    if (answered == NotificationPermission::denied) {
      EXPECT_EQ(shown("Open settings"), 1u);
    }
  }
}

TEST_F(NotificationsPageTest, EachControlSavesAtOnceAndTheMasterSwitchGatesTheReminderControls) {
  show();
  struct Step {
    const char* tap;
    std::function<bool(const NotificationSettings&)> holds;
  };
  // The steps run on one page and build on each other, so their order decides the final body
  // checked below. Checkout is tapped twice, off and then on again, and the master switch comes
  // last because it would disable the controls of the other reminder steps.
  const std::vector<Step> steps = {
      {"notifications-cat-checkout", [](const NotificationSettings& s) { return !s.categories().contains(ReminderCategory::checkout); }},
      {"notifications-frequency-frequent", [](const NotificationSettings& s) { return s.frequency() == ReminderFrequency::frequent; }},
      {"notifications-quiet-hours", [](const NotificationSettings& s) { return !s.quietHours(); }},
      {"notifications-email", [](const NotificationSettings& s) { return !s.emailEnabled(); }},
      {"notifications-cat-checkout", [](const NotificationSettings& s) { return s.categories().contains(ReminderCategory::checkout); }},
      {"notifications-master", [](const NotificationSettings& s) { return !s.enabled(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tap);
    tapKey(step.tap);
    EXPECT_TRUE(step.holds(stored())) << "stored";
    EXPECT_TRUE(step.holds(page()._settings)) << "shown";
  }
  // Six taps give six PUT requests: quick taps aside, saves are not gathered into one, and turning
  // checkout back on is sent like any other change.
  ASSERT_EQ(pushed().size(), steps.size()) << "every save goes to the backend's copy";
  // Each push carries the whole settings, not just what changed. Turning the master switch off
  // leaves the categories and the frequency as they were: checkout is true after its two taps, and
  // the frequency is still frequent.
  EXPECT_EQ(pushed().back(), json::parse(R"({"enabled":false,"onboarding":true,"checkout":true,"renewal":true,
      "reengagement":true,"frequency":"frequent","quiet_hours":false,"email_enabled":false})").value());

  // Master off: the reminder controls are disabled, the e-mail switch is not.
  for (const char* name : {"notifications-cat-onboarding", "notifications-cat-checkout", "notifications-cat-renewal",
                           "notifications-cat-reengagement", "notifications-quiet-hours"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  for (const char* name : {"notifications-frequency-rare", "notifications-frequency-normal"}) {
    EXPECT_FALSE(segmentEnabled(name)) << name;
  }
  // E-mail is not one of the reminder controls, and the master switch must stay usable or there
  // would be no way to turn reminders on again.
  EXPECT_TRUE(enabled(NotificationsPage::kEmailKey));
  EXPECT_TRUE(enabled(NotificationsPage::kMasterKey));
  tapKey("notifications-frequency-rare");
  EXPECT_EQ(stored().frequency(), ReminderFrequency::frequent) << "a disabled segment does nothing";

  tapKey(NotificationsPage::kMasterKey);
  EXPECT_TRUE(enabled("notifications-cat-renewal"));
  EXPECT_TRUE(segmentEnabled("notifications-frequency-rare"));
  EXPECT_FALSE(page()._errorText);
}

TEST_F(NotificationsPageTest, AFailedSaveShowsTheErrorUntilATestNotificationIsShown) {
  show();
  storage->refuse = true;
  tapKey("notifications-cat-renewal");
  EXPECT_FALSE(toggle("notifications-cat-renewal").props.value) << "the switch keeps the unsaved value";
  // The refused write never reached memory, so the stored settings still contain renewal while the
  // switch above shows it off.
  EXPECT_TRUE(stored().categories().contains(ReminderCategory::renewal));
  EXPECT_EQ(shown("Something went wrong"), 1u);
  ASSERT_TRUE(page()._errorRecord);
  EXPECT_EQ(page()._errorRecord->reason, "notification_settings_save_failed");
  // Moves virtual time on, since the report is made when the line has been seen and not when the
  // error is raised.
  tester.pump(100ms);
  ASSERT_FALSE(reports.empty()) << "the red line is reported once it is seen";
  EXPECT_EQ(reports.back().reason, "notification_settings_save_failed");
  EXPECT_EQ(reports.back().presentation, "inline");
  // The report carries the token of this very error record, which ties what was seen to the
  // failure that caused it.
  EXPECT_EQ(reports.back().identity, page()._errorRecord->token);

  storage->refuse = false;
  tapKey(NotificationsPage::kSendTestKey);
  ASSERT_EQ(desktop->shown().size(), 1u);
  EXPECT_EQ(desktop->shown()[0].title, "Test title");
  EXPECT_EQ(desktop->shown()[0].body, "Test body");
  EXPECT_EQ(shown("Something went wrong"), 0u) << "cleared once the test was shown";
  EXPECT_FALSE(page()._errorRecord);
}

// Sending a test notification clears only an error that was already there when the sending began.
// Here the save fails while the test is under way, so its success must not hide the newer failure.
// Storage refuses writes throughout, yet the notification is still shown, so showing one does not
// depend on a save.
TEST_F(NotificationsPageTest, AnErrorRaisedAfterTheTestStartedStays) {
  show();
  storage->refuse = true;
  // There is no settle() between the two taps. With one, the notification would be finished before
  // the error came up and the overlap would not be tested.
  tester.tap(find::byKey(key(NotificationsPage::kSendTestKey)));
  tester.tap(find::byKey(key("notifications-cat-renewal")));
  settle();
  EXPECT_EQ(desktop->shown().size(), 1u);
  EXPECT_EQ(shown("Something went wrong"), 1u);

  // A refused test notification leaves the error too.
  desktop->refuseNext(1);
  tapKey(NotificationsPage::kSendTestKey);
  EXPECT_EQ(shown("Something went wrong"), 1u);
}

// Both writes are held and then answered oldest first. The page must ignore the outcome of a save
// that a newer change has replaced, both for the error line and for the saving mark. Otherwise the
// refusal of the first would show an error for settings that were about to be stored anyway.
TEST_F(NotificationsPageTest, OfTwoQuickChangesOnlyTheNewerOneApplies) {
  show();
  storage->hold = true;
  tester.tap(find::byKey(key("notifications-cat-renewal")));
  tester.tap(find::byKey(key("notifications-cat-checkout")));
  settle();
  EXPECT_TRUE(page()._saving);
  storage->answer(false);
  settle();
  EXPECT_FALSE(page()._errorText) << "the first save's failure belongs to an older change";
  EXPECT_TRUE(page()._saving) << "only the newest save clears it";
  storage->answer(true);
  settle();
  EXPECT_FALSE(page()._saving);
  EXPECT_FALSE(page()._errorText);
  // The second change started from the settings already shown, with renewal off, so its write
  // lacks both categories. That is why renewal ends up off although the write that first removed
  // it was refused.
  const NotificationSettings s = stored();
  EXPECT_FALSE(s.categories().contains(ReminderCategory::renewal));
  EXPECT_FALSE(s.categories().contains(ReminderCategory::checkout));
}

TEST_F(NotificationsPageTest, WhileSignedOutAChangeDoesNothing) {
  show();
  // The page stays mounted while the account goes away, so the tap below reaches a page that has
  // no owner to save for.
  MyAPI::accessToken.reset();
  MyAPI::accountRevision().raise();
  settle();
  tapKey("notifications-cat-renewal");
  EXPECT_TRUE(toggle("notifications-cat-renewal").props.value) << "the switch stays where it was";
  EXPECT_TRUE(pushed().empty());
  EXPECT_FALSE(page()._errorText);
}

TEST_F(NotificationsPageTest, AnotherAccountResetsThePageAndLoadsItsSettings) {
  show();
  // Leaves an error and an unsaved switch on acc-1's page, the two things that must not be carried
  // over to another account.
  storage->refuse = true;
  tapKey("notifications-cat-renewal");
  ASSERT_TRUE(page()._errorText);
  storage->refuse = false;

  // acc-2's settings, stored while it is signed in; then the page sees the switch.
  tester.pumpWidget(ui::SizedBox::create({}));
  signIn("acc-2");
  store(NotificationSettings().copyWith({.frequency = ReminderFrequency::rare}));
  signIn("acc-1");
  show();
  // The new page began without an error, so the failure is made once more to have something for
  // the switch to clear.
  storage->refuse = true;
  tapKey("notifications-cat-renewal");
  ASSERT_TRUE(page()._errorText);
  storage->refuse = false;

  storage->hold = true;  // the load of the new account waits for nothing written; reads are not held
  signIn("acc-2");
  // Checked before any settle(): the reset happens within signIn(), so the old account's values
  // are gone before the new ones have loaded.
  EXPECT_TRUE(page()._loading) << "reset at once";
  EXPECT_FALSE(page()._errorText);
  settle();
  EXPECT_FALSE(page()._loading);
  EXPECT_EQ(page()._settings.frequency(), ReminderFrequency::rare);
  // acc-2 never turned renewal off. The switch would be off here if acc-1's unsaved change had
  // survived the reset.
  EXPECT_TRUE(toggle("notifications-cat-renewal").props.value);
}

// Nothing is tapped here. The save goes directly to the store, and the open page has to learn of
// it from there, or its next change would start from outdated settings.
TEST_F(NotificationsPageTest, ASaveMadeElsewhereReloadsThePage) {
  show();
  store(NotificationSettings().copyWith({.quietHours = false}));
  settle();
  EXPECT_FALSE(toggle(NotificationsPage::kQuietHoursKey).props.value);
}

TEST_F(NotificationsPageTest, TheFreeBannerAndTheReleaseOfTheFreeSession) {
  // Only renewal is left on, so three of the four categories are missing and the free plan's
  // condition is not met.
  const NotificationSettings broken =
      NotificationSettings().copyWith({.categories = std::set<ReminderCategory>{ReminderCategory::renewal}});
  // The free tier's capabilities: whether a paid purchase lifted the account's free conditions.
  const auto answerFreeTier = [this](bool unlockedByPaid) {
    const json::Json limits{{"max_clients", 1}, {"rate_mbps", 10}, {"free_unlocked_by_paid", unlockedByPaid}};
    // The limits are captured by value because the handler is called long after this lambda has
    // returned. Only the capabilities request gets them; every other request, such as a push of
    // the settings, still gets an empty object.
    backend->setHandler([limits](const http::FakeRequest& request) {
      const bool asked = request.url.find("/free-vpn/capabilities") != std::string::npos;
      return http::FakeReply::json(200, json::Json{{"status", "success"},
                                                   {"data", asked ? json::Json{{"limits", limits}} : json::Json::object()}});
    });
  };
  struct Case {
    const char* name;
    std::optional<std::string> running;
    NotificationSettings settings;
    bool banner;
    bool button;
    bool unlockedByPaid = false;
  };
  // The banner shows when the condition is broken, whatever is running, and also when a free
  // tunnel runs with the condition met. The button shows only when there is something to turn on.
  // For example, svc-1 with broken settings gives both, a free tunnel with default settings gives
  // the banner alone, and svc-1 with default settings gives neither. The prefix free: in the
  // service id is what tells a free tunnel apart.
  const std::vector<Case> cases = {
      {"paid account, condition met", std::string("svc-1"), NotificationSettings(), false, false},
      {"nothing running, condition met", std::nullopt, NotificationSettings(), false, false},
      {"paid account, condition broken", std::string("svc-1"), broken, true, true},
      {"free tunnel, condition met", std::string("free:0f8fad5b-d9cb-469f-a165-70867728950e"), NotificationSettings(),
       true, false},
      {"free tunnel, condition broken", std::string("free:0f8fad5b-d9cb-469f-a165-70867728950e"), broken, true, true},
      // A paid purchase lifted the free plan's conditions: its free tunnel asks for nothing.
      {"free tunnel of a paying account, condition met", std::string("free:0f8fad5b-d9cb-469f-a165-70867728950e"),
       NotificationSettings(), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tester.pumpWidget(ui::SizedBox::create({}));
    // The tunnel, the free tier's answer and the settings are all in place before show(), so the
    // new page opens on this case and not on a mix with the one before.
    MyVPN::state().activeServiceId = c.running;
    answerFreeTier(c.unlockedByPaid);
    store(c.settings);
    show();
    settle();  // the free tier's answer
    EXPECT_EQ(find::byKey(key(NotificationsPage::kFreeBannerKey)).count(), c.banner ? 1u : 0u);
    EXPECT_EQ(find::byKey(key(NotificationsPage::kEnableAllForFreeKey)).count(), c.button ? 1u : 0u);
    if (c.banner) {
      EXPECT_EQ(shown(c.button ? "REQUIRED FOR FREE PLAN" : "FREE PLAN CONDITION MET"), 1u);
    }
  }

  // Breaking the condition releases a running free session, once the save worked.
  struct Release {
    const char* name;
    std::optional<std::string> running;
    bool refuse;
    int releases;
    bool unlockedByPaid = false;
  };
  // A release needs three things together: a running free tunnel, a save that worked, and an
  // account whose free conditions were not lifted. Each of the last four rows takes one of them
  // away and expects no release.
  const std::vector<Release> changes = {
      {"free tunnel", std::string("free:0f8fad5b-d9cb-469f-a165-70867728950e"), false, 1},
      {"free tunnel, save failed", std::string("free:0f8fad5b-d9cb-469f-a165-70867728950e"), true, 0},
      {"paid tunnel", std::string("svc-1"), false, 0},
      {"no tunnel", std::nullopt, false, 0},
      {"free tunnel of a paying account", std::string("free:0f8fad5b-d9cb-469f-a165-70867728950e"), false, 0, true},
  };
  for (const Release& c : changes) {
    SCOPED_TRACE(c.name);
    tester.pumpWidget(ui::SizedBox::create({}));
    // The counter belongs to the fixture and would otherwise add up over the cases.
    releases = 0;
    MyVPN::state().activeServiceId = c.running;
    answerFreeTier(c.unlockedByPaid);
    store(NotificationSettings());
    show();
    settle();  // the free tier's answer
    // Refusing starts only after the setup save has gone through, so that the tap alone fails. It
    // ends before the next case, whose own setup has to be stored.
    storage->refuse = c.refuse;
    // Starting from defaults, turning off this one category is enough to break the condition.
    tapKey("notifications-cat-onboarding");
    storage->refuse = false;
    EXPECT_EQ(releases, c.releases);
  }
}

// The condition is worked out from the settings and the permission alone, so it is checked without
// a page. The master switch and e-mail count as well as the categories, and a denied permission
// breaks it even with every setting on.
TEST_F(NotificationsPageTest, TheFreeConditionsLook) {
  const NotificationSettings all;
  const NotificationSettings noEmail = all.copyWith({.emailEnabled = false});
  const NotificationSettings off = all.copyWith({.enabled = false});
  using P = NotificationPermission;
  EXPECT_TRUE(NotificationsPageState::_freeConditionMet(all, P::granted));
  EXPECT_TRUE(NotificationsPageState::_freeConditionMet(all, P::unknown)) << "not asked yet counts as met";
  EXPECT_FALSE(NotificationsPageState::_freeConditionMet(all, P::denied));
  EXPECT_FALSE(NotificationsPageState::_freeConditionMet(noEmail, P::granted));
  EXPECT_FALSE(NotificationsPageState::_freeConditionMet(off, P::granted));
}

TEST_F(NotificationsPageTest, TheBannersButtonTurnsEverythingOnThenAsksForThePermissionOnce) {
  // All categories and e-mail start off, so the button has to turn on several things in one
  // change.
  store(NotificationSettings().copyWith({.categories = std::set<ReminderCategory>{}, .emailEnabled = false}));
  show();
  // A precondition: with the permission already granted there would be nothing to ask for, and the
  // mark checked below would not be tested.
  ASSERT_NE(page()._permission, NotificationPermission::granted) << "the notifier is not initialised";
  tapKey(NotificationsPage::kEnableAllForFreeKey);
  const NotificationSettings s = stored();
  EXPECT_TRUE(s.allEnabledForFree());
  EXPECT_TRUE(s.permissionRequested()) << "the permission was asked for";
  EXPECT_EQ(find::byKey(key(NotificationsPage::kFreeBannerKey)).count(), 0u);
  // The setup save was not pushed, so both requests come from the one tap. Saving the settings
  // first means they are kept whatever the answer about the permission is.
  EXPECT_EQ(pushed().size(), 2u) << "the change, then the asked-for mark";

  // A later change keeps the mark.
  tapKey("notifications-quiet-hours");
  // A change made from the page has to start from settings that include the mark. If the page kept
  // a copy from before the request, this save would wipe it out.
  EXPECT_TRUE(stored().permissionRequested());
}

// Asking for the permission also writes a mark to the settings, so it can fail like any save. It
// has its own reason, different from that of a failed settings change, and the saving mark must be
// cleared on this path too.
TEST_F(NotificationsPageTest, APermissionRequestThatCannotBeSavedShowsTheError) {
  show();
  storage->refuse = true;
  tapKey(NotificationsPage::kPermissionRequestKey);
  ASSERT_TRUE(page()._errorRecord);
  EXPECT_EQ(page()._errorRecord->reason, "notification_permission_save_failed");
  EXPECT_FALSE(page()._saving);
  EXPECT_EQ(shown("Something went wrong"), 1u);
}

}  // namespace
}  // namespace korvel::app
