// Refreshing both stores (with the badge written after), the retries after an inbox push
// on virtual time, marking everything read with the server's receipt, and the one unread
// count over the business state, both stores and the reminder log's delivered entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/inbox/inbox_mark_all.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/services/notifications/inbox/tests/inbox_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::app::testing::InboxWorld;

// Fixture that starts signed in as owner 1001 and swaps the badge writer for a recorder, so a test
// can check both how often the badge was written and what the unread count was at that moment.
class InboxSyncTest : public InboxWorld {
 protected:
  InboxSyncTest() {
    signIn("1001");
    // This has to come after the base constructor, whose state reset sets the badge writer to
    // null. The count is read inside the writer, so a badge written before the stores had their
    // answers would record a smaller number.
    InboxSync::badgeWriter() = [this] {
      badgeCounts.push_back(currentInboxUnread());
      return toolkit::async::makeReadyFuture();
    };
  }
  // Captures the account at the moment of the call. A scope taken before a sign-in or sign-out
  // therefore still stands for the earlier account.
  AccountRequestScope scopeNow() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  // A negative `fromNow` gives a reminder whose time has passed, a positive one a reminder still
  // to come.
  LoggedReminder reminder(std::int64_t id, time::Duration fromNow, bool read = false, bool hidden = false) {
    LoggedReminder r;
    r.id = id;
    r.title = "Reminder " + std::to_string(id);
    r.firesAt = clock.wallNow() + fromNow;
    if (read) r.readAt = clock.wallNow();
    r.hidden = hidden;
    return r;
  }
  std::vector<int> badgeCounts;
};

TEST_F(InboxSyncTest, ARefreshFetchesBothStoresAndThenWritesTheBadge) {
  settle(InboxSync::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), 1u);
  EXPECT_EQ(sent("GET", "/notifications"), 1u);
  // One write with 3 announcements + 2 notifications = 5 shows that both answers were in before
  // the badge was written.
  EXPECT_EQ(badgeCounts, std::vector<int>{5});
  settle(InboxSync::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), 2u) << "forced: never throttled";
}

TEST_F(InboxSyncTest, APushRefreshesAtOnceThen1sAnd3sAfterTheRefreshesEnd) {
  // The held-back answer separates a refresh's start from its end: requests go out at 0 ms, 1200
  // ms (200 + 1000) and 4400 ms (1200 + 200 + 3000). Without the delay, waits counted from the
  // start would pass as well.
  delays["GET /notifications"] = 200ms;
  auto first = InboxSync::receivedPush();
  settle(first);
  EXPECT_EQ(sent("GET", "/notifications"), 1u);
  EXPECT_TRUE(InboxSync::retryPending());
  executor.advance(999ms);
  EXPECT_EQ(sent("GET", "/notifications"), 1u);
  executor.advance(1ms);
  EXPECT_EQ(sent("GET", "/notifications"), 2u) << "1 s after the first one ended";
  // 200 ms lets the second answer arrive, then 2999 ms stops one millisecond short of the 3 s
  // wait.
  executor.advance(200ms + 2999ms);
  EXPECT_EQ(sent("GET", "/notifications"), 2u);
  executor.advance(1ms);
  EXPECT_EQ(sent("GET", "/notifications"), 3u) << "3 s after the second one ended";
  executor.advance(1h);
  EXPECT_EQ(sent("GET", "/notifications"), 3u) << "three refreshes in all";
  EXPECT_FALSE(InboxSync::retryPending());

  // Two pushes 500 ms apart: only the second one's retries follow.
  const std::size_t before = sent("GET", "/notifications");
  // The first push's refresh ends at 200 ms and its retry would be due at 1200 ms, but the second
  // push at 500 ms replaces it. That makes two immediate refreshes and two retries; retries kept
  // from both pushes would give six requests.
  InboxSync::receivedPush().ignore();
  executor.advance(500ms);
  InboxSync::receivedPush().ignore();
  executor.advance(1h);
  EXPECT_EQ(sent("GET", "/notifications"), before + 2 + 2);
}

TEST_F(InboxSyncTest, MarkAllReadsEverythingOnlyWithTheServersReceipt) {
  settle(InboxSync::refresh());
  ReminderLog::items().setValue({reminder(1, -1h), reminder(2, 1h)});
  ASSERT_EQ(currentInboxUnread(), 6) << "five feed items and one delivered reminder";

  // No receipt: nothing changes here.
  failing["POST /inbox/read-all"] = 1;
  // The failure counter drops to zero with this one 500 reply, so the next run reaches the
  // backend's own route without any cleanup.
  EXPECT_EQ(await(InboxMarkAll::run(scopeNow())), InboxMarkAllResult::failed);
  EXPECT_EQ(Announcements::unread().value(), 3);
  EXPECT_EQ(sent("GET", "/notifications"), 1u) << "no re-read";

  // Two runs for the same owner and revision share one call; with no delivered reminder the
  // re-read has two parts (the log's stand-in would answer false for a third).
  ReminderLog::items().setValue({reminder(2, 1h)});
  // Drops the 5 recorded by the refresh above, so the check below sees just the shared run's
  // write.
  badgeCounts.clear();
  auto run1 = InboxMarkAll::run(scopeNow());
  auto run2 = InboxMarkAll::run(scopeNow());
  EXPECT_TRUE(run1 == run2);
  EXPECT_EQ(await(run1), InboxMarkAllResult::success);
  // The failed call counts as sent too: one for it and one for the two joined runs.
  EXPECT_EQ(sent("POST", "/inbox/read-all"), 2u);
  EXPECT_EQ(Announcements::unread().value(), 0);
  EXPECT_EQ(ServerNotifications::unread().value(), 0);
  for (const ServerNotification& n : ServerNotifications::items().value()) EXPECT_FALSE(n.unread());
  EXPECT_EQ(badgeCounts, std::vector<int>{0}) << "the reminder due later is not counted";
  executor.runUntilIdle();
  EXPECT_EQ(InboxMarkAll::pending(), 0u);

  // The server marked everything but a store's strict re-read got no count.
  overrides["GET /notifications"] =
      answering({{"status", "success"}, {"data", {{"notifications", json::Json::array()}}}});
  // The override answers with status 200 and a list but no unread count, so it is the missing
  // count that fails the re-read. The result differs from `failed` because the server did accept
  // the call.
  EXPECT_EQ(await(InboxMarkAll::run(scopeNow())), InboxMarkAllResult::reconciliationFailed);
  overrides.clear();

  // Signed out: superseded at once, nothing sent.
  signOut();
  const std::size_t calls = sent("POST", "/inbox/read-all");
  EXPECT_EQ(await(InboxMarkAll::run(scopeNow())), InboxMarkAllResult::superseded);
  EXPECT_EQ(sent("POST", "/inbox/read-all"), calls);

  // An account change during the call supersedes the run.
  signIn("1001");
  // Holding the answer back for 1 s keeps the call in flight while the account changes; the scope
  // was captured under 1001, and 1002 is signed in when the answer arrives.
  delays["POST /inbox/read-all"] = 1s;
  auto switched = InboxMarkAll::run(scopeNow());
  signIn("1002");
  EXPECT_EQ(await(switched), InboxMarkAllResult::superseded);
}

// Drives the outcome logic with plain callables in place of stores and server: the account check,
// the re-read, and the call that brings the receipt, in that argument order.
TEST_F(InboxSyncTest, ExecuteTellsTheOutcomeFromItsThreeParts) {
  // The result is dereferenced unchecked, so this JSON must stay one that `fromJson` accepts.
  const InboxReadAllReceipt receipt = *InboxReadAllReceipt::fromJson(
      {{"version", 1}, {"read_at", "2026-12-29T10:00:00Z"}, {"announcement_through_id", "1"},
       {"notification_through_id", "1"}, {"announcement_unread", 0}, {"notification_unread", 0}});
  struct Case {
    const char* name;
    bool currentAtStart;
    bool receipt;
    // An empty list is a different case from none: the re-read finished but reported no parts. It
    // must not count as success, although a bare "no part is false" test would let it through.
    std::optional<std::vector<bool>> parts;  // none: the re-read fails
    InboxMarkAllResult expected;
  };
  const Case cases[] = {
      {"success", true, true, std::vector<bool>{true, true, true}, InboxMarkAllResult::success},
      {"stale_at_start", false, true, std::vector<bool>{true, true}, InboxMarkAllResult::superseded},
      {"no_receipt", true, false, std::vector<bool>{true, true}, InboxMarkAllResult::failed},
      {"a_part_failed", true, true, std::vector<bool>{true, false}, InboxMarkAllResult::reconciliationFailed},
      {"no_parts", true, true, std::vector<bool>{}, InboxMarkAllResult::reconciliationFailed},
      {"reread_threw", true, true, std::nullopt, InboxMarkAllResult::reconciliationFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    auto result = InboxMarkAll::execute(
        [&] { return c.currentAtStart; },
        [&]() -> toolkit::async::Future<std::vector<bool>> {
          // The error travels through the future rather than being thrown by the callable itself.
          if (!c.parts) {
            toolkit::async::Completer<std::vector<bool>> failed;
            failed.completeError(toolkit::async::AppException("RereadFailed", "storage"));
            return failed.future();
          }
          return toolkit::async::makeReadyFuture(*c.parts);
        },
        [&] {
          ++calls;
          return toolkit::async::makeReadyFuture(c.receipt ? std::optional(receipt) : std::nullopt);
        });
    EXPECT_EQ(await(result), c.expected);
    // A stale start must stop before the server is asked. In the other cases the call goes out
    // exactly once, so a failed re-read does not repeat it.
    EXPECT_EQ(calls, c.currentAtStart ? 1 : 0);
  }
}

TEST_F(InboxSyncTest, TheUnreadCountAddsUpEverySourceTheUserCanSee) {
  int changes = 0;
  // The listener lives as long as `handle`, which is declared after `changes` and so is destroyed
  // before the counter it refers to.
  auto handle = inboxUnreadListenable().addScopedListener([&] { ++changes; });
  EXPECT_EQ(currentInboxUnread(), 0);
  BusinessState::instance().setPendingInvitations({json::Json{{"data", {{"company_name", "Acme"}}}}});
  EXPECT_EQ(currentInboxUnread(), 1) << "one pending invitation and nothing else";
  EXPECT_GT(changes, 0);

  // Two of these three are unread: just the boolean true marks an entry as read, while the text
  // "yes" and a missing field do not.
  BusinessState::instance().setCompanyNotifications(
      {json::Json{{"data", {{"read", true}}}}, json::Json{{"data", {{"read", "yes"}}}}, json::Json{{"data", json::Json::object()}}});
  // Reminders 1 and 2 count, since one due exactly now is already delivered. Number 3 is still a
  // minute away, 4 is read and 5 is hidden.
  ReminderLog::items().setValue({reminder(1, -1h), reminder(2, 0s), reminder(3, 1min), reminder(4, -2h, true),
                                 reminder(5, -2h, false, true)});
  changes = 0;
  settle(InboxSync::refresh());
  EXPECT_GT(changes, 0);
  EXPECT_EQ(currentInboxUnread(), 1 + 2 + 3 + 2 + 2) << "invitation, replies, announcements, notifications, reminders";
  // 3 + 2 + the two due reminders = 7; the invitation and the replies are not part of this
  // function's sum.
  EXPECT_EQ(inboxUnreadCount(3, 2, ReminderLog::items().value(), clock.wallNow()), 7);
  // Nothing is stored or fetched here. The total goes from 10 to 11 because due reminders are
  // judged against the clock when the count is read.
  executor.advance(1min);
  EXPECT_EQ(currentInboxUnread(), 11) << "the third reminder's time has come";

  // Another account: the stores, the reminder log and the company side count nothing of
  // the old one.
  changes = 0;
  // No refresh follows the sign-in, so the zero below comes from dropping the old account's state,
  // not from new answers.
  signIn("1002");
  EXPECT_TRUE(ReminderLog::items().value().empty());
  EXPECT_EQ(currentInboxUnread(), 0) << "the old account's invitation and replies went with it";
  EXPECT_GT(changes, 0);
}

}  // namespace
}  // namespace korvel::app
