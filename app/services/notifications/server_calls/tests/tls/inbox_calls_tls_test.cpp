// The notification preferences, the two inbox feeds with their marks, and the inbox's own
// calls over real TLS against the local test backend, which keeps what each call changed:
// saved preferences are what the next read answers, a notification marked read stays read,
// a hidden item stays hidden until restored.

#include <gtest/gtest.h>

#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/inbox_mark_all.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/notifications/server_calls/inbox_calls.h"
#include "app/services/notifications/server_calls/notification_prefs_calls.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/notification_routes.h"

namespace korvel::app {
namespace {

using Routes = korvel::testing::backend::NotificationRoutes;

// Gives the tests the current revision and a current scope, both read anew at each call, so that
// they stay right after a test changes the account. slotOf looks into the local store directly,
// past the classes that write to it.
class InboxCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  int revision() const { return MyAPI::accountRevision().value(); }
  AccountRequestScope scopeNow() const { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  // None when the store does not open or the key is absent; otherwise the stored text parsed as
  // JSON.
  std::optional<json::Json> slotOf(const std::string& key) {
    auto prefs = Preferences::getInstance();
    if (!pump(prefs)) return std::nullopt;
    const std::optional<std::string> text = prefs.value()->getString(key);
    if (!text) return std::nullopt;
    return json::Json::parse(*text);
  }
};

// Covers the round trip of a save, a refused save, and the limit of one refresh and one repeat per
// call.
TEST_F(InboxCallsTlsTest, SavedPreferencesAreWhatTheNextReadAnswers) {
  const std::optional<json::Json> defaults = wait(getNotificationPrefs(revision()));
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ((*defaults)["frequency"], "normal");

  // Starts from the complete default object, so the comparison after the next read covers every
  // field and not only the two changed ones.
  json::Json changed = *defaults;
  changed["checkout"] = false;
  changed["frequency"] = "rare";
  EXPECT_TRUE(wait(saveNotificationPrefs(changed, revision())));
  const std::optional<json::Json> again = wait(getNotificationPrefs(revision()));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, changed);

  // A wrong type is refused by the backend and changes nothing.
  EXPECT_FALSE(wait(saveNotificationPrefs({{"enabled", "yes"}}, revision())));
  // Looks at the backend's state directly, so the check does not depend on another read call.
  EXPECT_EQ(Routes::preferences(server->serviceApi().state()), changed);

  // A 401, one refresh and the repeat.
  server->setFault("PUT", "/account/notification-settings", {.status = 401, .times = 1});
  EXPECT_TRUE(wait(saveNotificationPrefs(changed, revision())));
  // The first PUT gets the 401, one refresh follows, and the second PUT meets no fault and
  // succeeds.
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  // A second 401 on the repeat: false, still one refresh each.
  server->setFault("GET", "/account/notification-settings", {.status = 401, .times = 2});
  // Attempt 0 gets a 401 and refreshes, attempt 1 gets the second 401 and gives up. The request
  // count runs over the whole test, so it goes from 1 to 2.
  EXPECT_FALSE(wait(getNotificationPrefs(revision())).has_value());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 2u);
}

// Follows the settings store through three stages: a save that is pushed, a sync that keeps the
// local choice, and a sync that takes in a change made elsewhere.
TEST_F(InboxCallsTlsTest, TheSettingsStorePushesItsSavesAndTakesInTheBackendsCopy) {
  NotificationSettingsStore::reset();
  const NotificationSettings chosen =
      NotificationSettings().copyWith({.frequency = ReminderFrequency::rare, .emailEnabled = false});
  auto saved = NotificationSettingsStore::save(chosen);
  ASSERT_TRUE(pump(saved));
  ASSERT_TRUE(saved.value());
  // A finished save is not taken as proof that its PUT has arrived, so the test pumps until the
  // backend holds the new value.
  ASSERT_TRUE(pumpUntil([&] { return Routes::preferences(server->serviceApi().state())["frequency"] == "rare"; }))
      << "the save's server form reaches the backend";
  EXPECT_EQ(Routes::preferences(server->serviceApi().state()), chosen.toServerJson());

  // Right after a pushed save the local choice wins: the backend is not asked.
  const std::size_t reads = server->requestCount("GET", "/account/notification-settings");
  auto fresh = NotificationSettingsStore::syncFromServer(chosen, ReminderAccount::capture());
  ASSERT_TRUE(pump(fresh));
  EXPECT_EQ(fresh.value(), chosen);
  // An unchanged count shows that the answer came from the local choice; equal values alone would
  // not, as the backend holds the same settings by now.
  EXPECT_EQ(server->requestCount("GET", "/account/notification-settings"), reads);

  // Another device turned checkout reminders off: the sync takes that in and stores it
  // without pushing it back.
  NotificationSettingsStore::reset();
  // Plays the other device by calling the backend past the store. Only one field is sent, and the
  // "rare" frequency expected below shows that the backend keeps the fields left out.
  ASSERT_TRUE(wait(saveNotificationPrefs({{"checkout", false}}, revision())));
  // Counted after the direct save, so that its own PUT is not mistaken for one pushed by the sync.
  const std::size_t writes = server->requestCount("PUT", "/account/notification-settings");
  auto synced = NotificationSettingsStore::syncFromServer(chosen, ReminderAccount::capture());
  ASSERT_TRUE(pump(synced));
  EXPECT_FALSE(synced.value().categories().contains(ReminderCategory::checkout));
  EXPECT_EQ(synced.value().frequency(), ReminderFrequency::rare);
  // Loads the settings again to show that the synced result was stored and not merely returned.
  auto loaded = NotificationSettingsStore::load();
  ASSERT_TRUE(pump(loaded));
  EXPECT_EQ(loaded.value(), synced.value());
  EXPECT_EQ(server->requestCount("PUT", "/account/notification-settings"), writes);
}

// Each answer here misses a single condition of a plain success, so a check dropped from the calls
// shows up as one failing line.
TEST_F(InboxCallsTlsTest, PreferencesAnswersThatAreNotAPlainSuccessGiveNothing) {
  const std::size_t before = server->requestCount("GET", "/account/notification-settings");
  // The scope for an older revision is not current, so the read ends before the request loop is
  // entered.
  EXPECT_FALSE(wait(getNotificationPrefs(revision() - 1)).has_value()) << "an older revision";
  EXPECT_EQ(server->requestCount("GET", "/account/notification-settings"), before) << "nothing is sent";

  server->setRoute("GET", "/account/notification-settings", R"({"status":"success","data":[]})");
  EXPECT_FALSE(wait(getNotificationPrefs(revision())).has_value()) << "a data list";
  // The body says "success", so only the status code can make this false. The next route turns it
  // round: a 200 whose body says "error".
  server->setRoute("PUT", "/account/notification-settings", R"({"status":"success"})", 204);
  EXPECT_FALSE(wait(saveNotificationPrefs({{"enabled", true}}, revision()))) << "204";
  server->setRoute("PUT", "/account/notification-settings", R"({"status":"error","data":{}})");
  EXPECT_FALSE(wait(saveNotificationPrefs({{"enabled", true}}, revision()))) << "status error";
}

// Marks one of two unread notifications and reads the feed again, then tries an unknown id and one
// that is not valid.
TEST_F(InboxCallsTlsTest, ANotificationMarkedReadStaysRead) {
  const std::optional<ServerNotificationsFeed> feed = wait(fetchServerNotifications());
  ASSERT_TRUE(feed.has_value());
  ASSERT_EQ(feed->notifications.size(), 2u);
  EXPECT_EQ(feed->unread, 2);
  const std::int64_t id = feed->notifications[0].id();

  // Of the two unread items one is left, and the call answers that new count.
  EXPECT_EQ(wait(markServerNotificationRead(id)), std::optional<int>(1));
  // Passing a scope also puts a real backend answer through the strict completeness check.
  const std::optional<ServerNotificationsFeed> after = wait(fetchServerNotifications({.accountScope = scopeNow()}));
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->unread, 1);
  EXPECT_FALSE(after->notifications[0].unread());
  EXPECT_TRUE(after->notifications[1].unread());

  // 999 passes the local check, so it is the backend's answer that leads to none. The id 0 below
  // is refused before sending, which is why its request count must not move.
  EXPECT_EQ(wait(markServerNotificationRead(999)), std::nullopt) << "an unknown id";
  const std::size_t marks = server->requestCount("POST", "/notifications/0/read");
  EXPECT_EQ(wait(markServerNotificationRead(0)), std::nullopt);
  EXPECT_EQ(server->requestCount("POST", "/notifications/0/read"), marks);
}

// Checks the language sent and the titles that come back, then which ids and actions may be sent
// at all.
TEST_F(InboxCallsTlsTest, AnnouncementsComeInTheAskedLanguageAndTheirActionsAreChecked) {
  const std::optional<AnnouncementsFeed> ru = wait(fetchAnnouncements({.language = "ru"}));
  ASSERT_TRUE(ru.has_value());
  ASSERT_EQ(ru->announcements.size(), 3u);
  EXPECT_EQ(ru->announcements[0].title(), "Быстрые серверы");
  EXPECT_EQ(ru->announcements[2].title(), "New locations") << "English where the language has none";
  EXPECT_EQ(server->requests().back().queryValue("lang"), "ru");

  // A click also takes the item off the unread count: of three announcements two are left.
  EXPECT_EQ(wait(touchAnnouncement(72, "clicked")), std::optional<int>(2));
  // Each pair breaks one rule alone: a valid id with an unknown action, then a known action with
  // the id 0.
  for (const auto& [id, action] : std::vector<std::pair<std::int64_t, std::string>>{{72, "opened"}, {0, "read"}}) {
    // Counts all requests and not those of one path, so a call to any address would be noticed.
    const std::size_t sent = server->requests().size();
    EXPECT_EQ(wait(touchAnnouncement(id, action)), std::nullopt) << id << " " << action;
    EXPECT_EQ(server->requests().size(), sent) << "nothing is sent";
  }
}

// Gives the same flawed answer to a strict and a lenient read, then lets an answer arrive after a
// sign-out.
TEST_F(InboxCallsTlsTest, AFeedReadForTheCallersOwnScopeMustBeComplete) {
  // The unread count is text, the second item has a text id and the third is already read. The
  // strict read therefore gives none, while the lenient one keeps items 1 and 3 and counts only
  // item 1 as unread.
  const std::string body =
      R"({"status":"ignored","data":{"unread":"2","notifications":[{"id":1,"title":" A ","created_at":"2026-12-01T10:00:00Z"},)"
      R"({"id":"2","title":"B","created_at":"2026-12-01T10:00:00Z"},)"
      R"({"id":3,"title":"C","created_at":"2026-12-01T10:00:00Z","read_at":"2026-12-02T10:00:00Z"}]}})";
  server->setRoute("GET", "/notifications", body);
  EXPECT_FALSE(wait(fetchServerNotifications({.accountScope = scopeNow()})).has_value());
  const std::optional<ServerNotificationsFeed> lenient = wait(fetchServerNotifications());
  ASSERT_TRUE(lenient.has_value());
  ASSERT_EQ(lenient->notifications.size(), 2u) << "the item with a text id is dropped";
  // The title was sent as " A ", so this also checks that the blanks around it are removed.
  EXPECT_EQ(lenient->notifications[0].title(), "A");
  EXPECT_EQ(lenient->unread, 1) << "counted from the items";

  // An answer that arrives after a sign-out is dropped.
  server->setFault("GET", "/notifications", {.delay = std::chrono::milliseconds(300), .times = 1});
  auto late = fetchServerNotifications().future();
  // The 300 ms delay keeps the answer on its way while the tokens are cleared, so it returns to a
  // scope that is no longer current.
  MyAPI::_clearTokensForAccountChange();
  ASSERT_TRUE(pump(late));
  EXPECT_FALSE(late.value().has_value());
}

// Hides one item of each kind, restores only the announcement, and then tries calls and answers
// that must not count as done.
TEST_F(InboxCallsTlsTest, AHiddenItemStaysHiddenUntilRestored) {
  ASSERT_TRUE(wait(setInboxHidden("announcement", 71, true, revision())));
  ASSERT_TRUE(wait(setInboxHidden("push", 502, true, revision())));

  const std::optional<AnnouncementsFeed> feed = wait(fetchAnnouncements());
  ASSERT_TRUE(feed.has_value());
  // Three announcements less the hidden one.
  EXPECT_EQ(feed->announcements.size(), 2u) << "the feeds leave hidden items out";
  // Asks in a third language to show that the hidden list is translated too. Pages count from 0.
  const std::optional<HiddenInboxPage> hidden = wait(fetchHiddenInbox(revision(), "zh", 0));
  ASSERT_TRUE(hidden.has_value());
  ASSERT_EQ(hidden->announcements.size(), 1u);
  EXPECT_EQ(hidden->announcements[0].title(), "更快的服务器");
  ASSERT_EQ(hidden->notifications.size(), 1u);
  EXPECT_EQ(hidden->notifications[0].id(), 502);
  EXPECT_FALSE(hidden->hasMore);
  EXPECT_EQ(server->requests().back().queryValue("page"), "0") << "the first page";

  // The false flag restores. The notification must stay hidden, which shows that the two kinds are
  // kept apart.
  ASSERT_TRUE(wait(setInboxHidden("announcement", 71, false, revision())));
  const std::optional<HiddenInboxPage> restored = wait(fetchHiddenInbox(revision(), "en", 0));
  ASSERT_TRUE(restored.has_value());
  EXPECT_TRUE(restored->announcements.empty());
  EXPECT_EQ(restored->notifications.size(), 1u) << "still hidden";

  // The three calls below fail for different reasons: an id of 0, an unknown kind and an outdated
  // revision. The total count of requests shows that none was sent.
  const std::size_t sent = server->requests().size();
  EXPECT_FALSE(wait(setInboxHidden("push", 0, true, revision())));
  EXPECT_FALSE(wait(setInboxHidden("mail", 71, true, revision())));
  EXPECT_FALSE(wait(setInboxHidden("push", 501, true, revision() - 1)));
  EXPECT_EQ(server->requests().size(), sent) << "nothing is sent";

  server->setRoute("POST", "/inbox/push/501/hide", R"({"status":"success"})", 204);
  EXPECT_FALSE(wait(setInboxHidden("push", 501, true, revision()))) << "204 is not done";
  // One list is present and empty, the other is absent. The whole page is refused, so a caller
  // never takes half an answer for an empty list.
  server->setRoute("GET", "/inbox/hidden", R"({"status":"success","data":{"announcements":[]}})");
  EXPECT_FALSE(wait(fetchHiddenInbox(revision(), "en", 1)).has_value()) << "no notifications list";
}

// Takes the receipt of a mark-all, confirms its effect with a separate feed read, and then offers
// a receipt that must be refused.
TEST_F(InboxCallsTlsTest, ReadAllAnswersTheBackendsReceiptAndEverythingIsRead) {
  const std::optional<InboxReadAllReceipt> receipt = wait(markInboxAllRead(scopeNow()));
  ASSERT_TRUE(receipt.has_value());
  // The receipt carries the ids as text, so they are compared with strings although the items use
  // integers.
  EXPECT_EQ(receipt->announcementThroughId(), "73");
  EXPECT_EQ(receipt->notificationThroughId(), "502");
  const std::optional<ServerNotificationsFeed> feed = wait(fetchServerNotifications());
  ASSERT_TRUE(feed.has_value());
  EXPECT_EQ(feed->unread, 0);

  // The read time carries a +03:00 offset; a receipt with such a time must come back as none.
  server->setRoute("POST", "/inbox/read-all",
                   R"({"status":"success","data":{"version":1,"read_at":"2026-12-29T10:00:00+03:00",)"
                   R"("announcement_through_id":"1","notification_through_id":"1","announcement_unread":0,"notification_unread":0}})");
  EXPECT_FALSE(wait(markInboxAllRead(scopeNow())).has_value()) << "a read time not in UTC";
}

// Runs the inbox stores against the backend and follows one unread count down: 5 after the first
// refresh, then 4, 3, 2 and 0. Each step builds on the state left by the one before, so their
// order matters.
TEST_F(InboxCallsTlsTest, TheInboxRefreshCountsTheFeedsUnreadItems) {
  Announcements::reset();
  ServerNotifications::reset();
  // Only compared with zero: the test asks for at least one change per refresh and leaves the
  // exact number open.
  int changes = 0;
  auto handle = inboxUnreadListenable().addScopedListener([&] { ++changes; });
  auto refreshed = InboxSync::refresh();
  ASSERT_TRUE(pump(refreshed));
  EXPECT_EQ(currentInboxUnread(), 5) << "three announcements and two notifications";
  EXPECT_GT(changes, 0);
  // The refresh must also leave a stored copy. The owner kept in it is what ties the copy to this
  // account.
  ASSERT_TRUE(slotOf("server_notifications_v1").has_value()) << "kept for the next start";
  EXPECT_EQ((*slotOf("server_notifications_v1"))["owner"], kRefreshOwner);

  EXPECT_EQ(wait(markServerNotificationRead(501)), std::optional<int>(1));
  // Reset after the mark, so that a change counted from here on belongs to the second refresh.
  changes = 0;
  auto again = InboxSync::refresh();
  ASSERT_TRUE(pump(again));
  // The direct mark call records nothing locally, so the count falls from 5 to 4 only with this
  // refresh.
  EXPECT_EQ(currentInboxUnread(), 4);
  EXPECT_GT(changes, 0);

  // The stores' own marks reach the backend: read, then hidden.
  const ServerNotification second = ServerNotifications::items().value()[1];
  // The first notification was marked above, so the second is the one still unread. The store's
  // own mark lowers the count to 3 without a refresh.
  auto read = ServerNotifications::markRead(second);
  ASSERT_TRUE(pump(read));
  EXPECT_EQ(currentInboxUnread(), 3);
  auto hidden = Announcements::setHidden(Announcements::items().value()[0], true);
  ASSERT_TRUE(pump(hidden));
  EXPECT_TRUE(hidden.value());
  // A hidden announcement no longer counts as unread, which takes the count from 3 to 2.
  EXPECT_EQ(currentInboxUnread(), 2);
  // The backend's own record shows that the hiding was sent and did not stay local.
  EXPECT_EQ(Routes::items(server->serviceApi().state(), "announcements")[0]["hidden"], true);

  // Mark-all with the backend's receipt leaves nothing unread.
  auto all = InboxMarkAll::run(scopeNow());
  ASSERT_TRUE(pump(all));
  EXPECT_EQ(all.value(), InboxMarkAllResult::success);
  // Covers both stores: the two announcements and any notification still unread drop out of the
  // count together.
  EXPECT_EQ(currentInboxUnread(), 0);

  // A feed that answers nothing keeps its count; another account counts nothing.
  server->setFault("GET", "/notifications", {.status = 500, .times = 1});
  auto failed = InboxSync::refresh();
  ASSERT_TRUE(pump(failed));
  // The 500 makes the fetch answer none, and the store must keep its two items instead of taking
  // that for an empty feed.
  EXPECT_EQ(ServerNotifications::items().value().size(), 2u);
  MyAPI::_clearTokensForAccountChange();
  // The count falls to 0 as soon as the tokens are cleared, before any refresh has run.
  EXPECT_EQ(currentInboxUnread(), 0);
  auto signedOut = InboxSync::refresh();
  ASSERT_TRUE(pump(signedOut));
  EXPECT_EQ(currentInboxUnread(), 0);
  // The refresh while signed out also removes the stored copy, so nothing of the former account is
  // left under this key.
  EXPECT_FALSE(slotOf("server_notifications_v1").has_value()) << "removed while signed out";
}

}  // namespace
}  // namespace korvel::app
