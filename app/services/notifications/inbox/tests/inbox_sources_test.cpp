// The announcements and server notifications stores against the test backend's routes, in
// process on virtual time: what a refresh fetches is kept per account in its slot and
// restored only for that account; another account starts empty and a late answer for the
// old one changes nothing; the 120 s throttle; read, clicked, dismissed and hidden marks
// with their counts; the pop-up rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/inbox/tests/inbox_world.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::app::testing::InboxWorld;

// Keeps the list's order, so the comparisons below check the order as well as the ids.
std::vector<std::int64_t> idsOf(const std::vector<Announcement>& list) {
  std::vector<std::int64_t> ids;
  for (const Announcement& a : list) ids.push_back(a.id());
  return ids;
}
std::vector<std::int64_t> idsOf(const std::vector<ServerNotification>& list) {
  std::vector<std::int64_t> ids;
  for (const ServerNotification& n : list) ids.push_back(n.id());
  return ids;
}

// Each test starts signed in as 1001. The reference from announcement() points into the store's
// list and holds only until the list is next replaced; an unknown id throws and so fails the test.
class InboxSourcesTest : public InboxWorld {
 protected:
  InboxSourcesTest() { signIn("1001"); }
  const Announcement& announcement(std::int64_t id) {
    for (const Announcement& a : Announcements::items().value()) {
      if (a.id() == id) return a;
    }
    throw std::out_of_range("no announcement " + std::to_string(id));
  }
};

// Follows one fetched state through its slot: written by a refresh, read back after a reset,
// withheld from account 1002, and read by 1002 once the slot names it as owner.
TEST_F(InboxSourcesTest, ARefreshIsKeptPerAccountAndRestoredOnlyForThatAccount) {
  settle(Announcements::refresh());
  settle(ServerNotifications::refresh());
  // The refresh keeps the feed's order; the store sorts only when an item is hidden or restored.
  EXPECT_EQ(idsOf(Announcements::items().value()), (std::vector<std::int64_t>{71, 72, 73}));
  EXPECT_EQ(Announcements::unread().value(), 3);
  EXPECT_EQ(idsOf(ServerNotifications::items().value()), (std::vector<std::int64_t>{501, 502}));
  EXPECT_EQ(ServerNotifications::unread().value(), 2);
  for (const toolkit::http::FakeRequest& r : fake->requests()) {
    if (r.url.find("/announcements") != std::string::npos) {
      EXPECT_NE(r.url.find("lang=en"), std::string::npos) << r.url;
    }
  }
  const std::optional<json::Json> announcementsSlot = slot("announcements_cache_v1");
  ASSERT_TRUE(announcementsSlot.has_value());
  EXPECT_EQ((*announcementsSlot)["owner"], "1001");
  EXPECT_EQ((*announcementsSlot)["unread"], 3);
  // Compared as points in time, so the slot may write the date in another form than the backend
  // does.
  EXPECT_EQ(time::parseIso8601((*announcementsSlot)["items"][0]["published_at"].get<std::string>()),
            time::parseIso8601(backend.state().story().at(-90, "T08:00:00Z")))
      << "announcement 71 is dated 90 days before the backend's start day";
  ASSERT_TRUE(slot("server_notifications_v1").has_value());

  // The next start restores from the slots without asking the backend.
  const std::size_t requests = fake->requests().size();
  // Drops the lists in memory but not the slots, so what appears after restore can only come from
  // the preferences.
  Announcements::reset();
  ServerNotifications::reset();
  settle(Announcements::restore());
  settle(ServerNotifications::restore());
  EXPECT_EQ(fake->requests().size(), requests);
  EXPECT_EQ(idsOf(Announcements::items().value()), (std::vector<std::int64_t>{71, 72, 73}));
  EXPECT_EQ(ServerNotifications::unread().value(), 2);
  // The whole record must survive the way through JSON, not just its id.
  EXPECT_EQ(Announcements::items().value()[0], Announcement::fromJson((*announcementsSlot)["items"][0]));

  // Another account sees nothing of it: empty at once, and the slot is not its own.
  signIn("1002");
  // Reading items() runs the owner check, which starts over for 1002 before the list is returned.
  EXPECT_TRUE(Announcements::items().value().empty());
  EXPECT_EQ(Announcements::unread().value(), 0);
  EXPECT_TRUE(ServerNotifications::items().value().empty());
  // The slots still name 1001 as owner, so the cache gives nothing and restore leaves the empty
  // lists alone.
  settle(Announcements::restore());
  settle(ServerNotifications::restore());
  EXPECT_TRUE(Announcements::items().value().empty());
  EXPECT_TRUE(ServerNotifications::items().value().empty());

  // A slot without a count restores the count of its unread items.
  json::Json own = *slot("server_notifications_v1");
  // The slot now belongs to 1002, has no count and holds one read item of two, so restoreTask
  // counts the records and arrives at 1.
  own["owner"] = "1002";
  own.erase("unread");
  own["items"][0]["read_at"] = "2026-12-01T10:00:00Z";
  ASSERT_TRUE(await(prefs()->setString("server_notifications_v1", own.dump())));
  settle(ServerNotifications::restore());
  EXPECT_EQ(ServerNotifications::items().value().size(), 2u);
  EXPECT_EQ(ServerNotifications::unread().value(), 1);
}

// The answer takes 2 s and the account changes after 1 s. When fetchPass resumes, the revision is
// no longer the noted one, and it returns before touching list, count or slot.
TEST_F(InboxSourcesTest, AnAnswerForTheOldAccountChangesNothing) {
  delays["GET /notifications"] = 2s;
  auto late = ServerNotifications::refresh();
  executor.advance(1s);
  signIn("1002");
  settle(late);
  EXPECT_TRUE(ServerNotifications::items().value().empty());
  EXPECT_EQ(ServerNotifications::unread().value(), 0);
  EXPECT_FALSE(slot("server_notifications_v1").has_value()) << "nothing stored for either account";

  // Signed out, a refresh empties the store and removes its slots.
  delays.clear();
  // Fills the slot for 1002 first, so that its absence after signing out shows a removal.
  settle(ServerNotifications::refresh());
  ASSERT_TRUE(slot("server_notifications_v1").has_value());
  signOut();
  // With no token refreshTask goes to clear, which removes the slots under the signed-out owner.
  settle(ServerNotifications::refresh());
  EXPECT_TRUE(ServerNotifications::items().value().empty());
  EXPECT_FALSE(slot("server_notifications_v1").has_value());
}

TEST_F(InboxSourcesTest, ARefreshWithin120sOfTheLastSuccessfulOneFetchesNothingUnlessForced) {
  settle(Announcements::refresh());
  ASSERT_EQ(sent("GET", "/announcements"), 1u);
  // At 119 s the age is still below the throttle; one second later it equals 120 s, is no longer
  // below it, and the fetch goes out.
  executor.advance(119s);
  settle(Announcements::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), 1u) << "119 s";
  executor.advance(1s);
  settle(Announcements::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), 2u) << "120 s";
  settle(Announcements::refresh(true));
  EXPECT_EQ(sent("GET", "/announcements"), 3u) << "forced";

  // A failed fetch keeps the list and records no refresh time.
  executor.advance(120s);
  // One request fails. The time of the last success stays 120 s back, so the plain refresh after
  // it goes out as the fifth fetch.
  failing["GET /announcements"] = 1;
  settle(Announcements::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), 4u);
  EXPECT_EQ(Announcements::items().value().size(), 3u);
  settle(Announcements::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), 5u) << "not throttled after a failure";

  // Forced refreshes during a pass cause exactly one more; a plain one only waits.
  delays["GET /announcements"] = 1s;
  // The first call starts the sixth fetch. Both forced calls during it set the same flag, which
  // gives one rerun, the seventh; the plain call adds none.
  auto first = Announcements::refresh(true);
  auto waits = Announcements::refresh();
  auto forced1 = Announcements::refresh(true);
  auto forced2 = Announcements::refresh(true);
  // The first call completes only after the rerun, so the forced calls that joined its pass are
  // ready by then too.
  settle(first);
  EXPECT_TRUE(waits.isReady() && forced1.isReady() && forced2.isReady());
  EXPECT_EQ(sent("GET", "/announcements"), 7u);
}

TEST_F(InboxSourcesTest, ReadMarksLowerTheCountAtOnceAndTakeTheServersCount) {
  settle(Announcements::refresh());
  settle(ServerNotifications::refresh());

  // Holds the answer back for 1 s, so the next two checks see the local mark alone.
  delays["POST /announcements/71/read"] = 1s;
  auto marking = Announcements::markRead(announcement(71));
  EXPECT_EQ(Announcements::unread().value(), 2) << "lowered before the server answers";
  EXPECT_FALSE(announcement(71).unread());
  settle(marking);
  // Still 2: the server's count replaces the lowered one and is not subtracted a second time.
  EXPECT_EQ(Announcements::unread().value(), 2);
  EXPECT_FALSE(kept("announcements")[0]["read_at"].is_null());
  EXPECT_EQ((*slot("announcements_cache_v1"))["unread"], 2);

  // Read already: nothing is sent.
  settle(Announcements::markRead(announcement(71)));
  EXPECT_EQ(sent("POST", "/announcements/71/read"), 1u);

  // A failed mark keeps the local one; a count below zero is never taken.
  failing["POST /notifications/501/read"] = 1;
  // The failed request brings no count, so the local step from 2 to 1 and the read mark both
  // remain.
  settle(ServerNotifications::markRead(ServerNotifications::items().value()[0]));
  EXPECT_EQ(ServerNotifications::unread().value(), 1);
  EXPECT_FALSE(ServerNotifications::items().value()[0].unread());
  overrides["POST /notifications/502/read"] = answering({{"status", "success"}, {"data", {{"unread", -5}}}});
  // Starts from 0 to reach the lower bound: the local step 0 - 1 is clamped to 0, and the answer
  // of -5 must not bring the count below it either.
  ServerNotifications::unread().setValue(0);
  settle(ServerNotifications::markReadByText("  New IP address ", "Your Amsterdam server has a new address\n"));
  EXPECT_EQ(sent("POST", "/notifications/502/read"), 1u) << "found by its trimmed title and body";
  EXPECT_EQ(ServerNotifications::unread().value(), 0);

  // Clicked tells the backend only; dismissed is kept here too.
  Announcements::markClicked(announcement(72));
  Announcements::markDismissed(announcement(73));
  // The two calls above are not awaited, so their requests have to run out before the checks.
  executor.runUntilIdle();
  EXPECT_EQ(sent("POST", "/announcements/72/clicked"), 1u);
  EXPECT_FALSE(announcement(72).dismissed());
  EXPECT_TRUE(announcement(73).dismissed());
  EXPECT_EQ(sent("POST", "/announcements/73/dismissed"), 1u);
  EXPECT_TRUE(kept("announcements")[2]["dismissed"].get<bool>());
}

// Unlike a read mark, a hide changes the list only after the server's answer, so a refused one
// leaves nothing to undo.
TEST_F(InboxSourcesTest, HidingIsShownOnlyOnceTheServerConfirms) {
  settle(Announcements::refresh());
  // A copy, not a reference: the record leaves the list when hidden, and the same copy is handed
  // back to restore it.
  const Announcement winter = announcement(72);

  failing["POST /inbox/announcement/72/hide"] = 1;
  EXPECT_FALSE(await(Announcements::setHidden(winter, true)));
  EXPECT_EQ(Announcements::items().value().size(), 3u);
  EXPECT_EQ(Announcements::unread().value(), 3);

  delays["POST /inbox/announcement/72/hide"] = 1s;
  auto hiding = Announcements::setHidden(winter, true);
  // Half of the 1 s delay, so the request is still open when the list is checked.
  executor.advance(500ms);
  EXPECT_EQ(Announcements::items().value().size(), 3u) << "not before the server's answer";
  EXPECT_TRUE(await(hiding));
  // The refresh gave 71, 72, 73; hideJob sorts by time when it rebuilds the list, so the order
  // turns as 72 leaves.
  EXPECT_EQ(idsOf(Announcements::items().value()), (std::vector<std::int64_t>{73, 71})) << "newest first";
  EXPECT_EQ(Announcements::unread().value(), 2);
  EXPECT_TRUE(kept("announcements")[1]["hidden"].get<bool>());

  // Restoring puts it back in time order (newest first) and counts it again; the next
  // refresh is not throttled.
  EXPECT_TRUE(await(Announcements::setHidden(winter, false)));
  EXPECT_EQ(idsOf(Announcements::items().value()), (std::vector<std::int64_t>{73, 72, 71}));
  EXPECT_EQ(Announcements::unread().value(), 3);
  const std::size_t fetches = sent("GET", "/announcements");
  // Comes well within 120 s of the last fetch and is sent all the same, because hiding and
  // restoring empty the remembered refresh time.
  settle(Announcements::refresh());
  EXPECT_EQ(sent("GET", "/announcements"), fetches + 1);

  // Another account's hide changes nothing of this one's.
  delays["POST /inbox/announcement/71/hide"] = 1s;
  // The account changes before the answer arrives, so hideJob finds its owner out of date and
  // returns false without touching the new account's empty list.
  auto stale = Announcements::setHidden(announcement(71), true);
  signIn("1002");
  EXPECT_FALSE(await(stale));
  EXPECT_TRUE(Announcements::items().value().empty());
}

TEST_F(InboxSourcesTest, AnAnnouncementIsOfferedAsAPopUpOncePerAccount) {
  // Item 80 asks for a pop-up but is already read, so 81 is the first eligible one, and 82 stands
  // behind it.
  setItems("announcements", json::Json::array({
                                {{"id", 80}, {"title", "Read"}, {"popup", true}, {"read_at", "2026-12-01T00:00:00Z"}},
                                {{"id", 81}, {"title", "First"}, {"popup", true}},
                                {{"id", 82}, {"title", "Second"}, {"popup", true}},
                            }));
  settle(Announcements::refresh());
  const std::optional<Announcement> due = await(Announcements::popupDue());
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->id(), 81);
  EXPECT_EQ(due->publishedAt(), time::toMicroTime(clock.wallNow())) << "no publication time: the time it was read";
  // The id is noted as seen when the item is offered, as text and in a slot of its own, apart from
  // the list.
  EXPECT_EQ((*slot("announcements_popup_seen_v1"))["items"], json::Json::array({"81"}));
  EXPECT_FALSE(await(Announcements::popupDue()).has_value()) << "offered once, though still unread";
  // Asked a second time to show that 82 does not move up once 81 has been seen.
  EXPECT_FALSE(await(Announcements::popupDue()).has_value()) << "only the first eligible one counts";

  // Another account has its own seen list; clear removes it.
  signIn("1002");
  settle(Announcements::refresh());
  // The seen list still names 1001 as owner and reads as nothing for 1002, so an item is due
  // again.
  ASSERT_TRUE(await(Announcements::popupDue()).has_value());
  // One clear removes both slots, the list and the seen ids.
  settle(Announcements::clear());
  EXPECT_FALSE(slot("announcements_popup_seen_v1").has_value());
  EXPECT_FALSE(slot("announcements_cache_v1").has_value());
}

TEST_F(InboxSourcesTest, AStrictReReadNeedsACompleteFeed) {
  // Taken while 1001 is signed in and used for all three calls, so the last one runs with the
  // scope of an account that has gone.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  EXPECT_TRUE(await(ServerNotifications::refreshReadState(scope)));
  EXPECT_EQ(ServerNotifications::items().value().size(), 2u);
  // The answer reports success and has a list but no unread count. It is not accepted as a feed,
  // so its empty list does not replace the two items.
  overrides["GET /notifications"] =
      answering({{"status", "success"}, {"data", {{"notifications", json::Json::array()}}}});
  EXPECT_FALSE(await(ServerNotifications::refreshReadState(scope)));
  EXPECT_EQ(ServerNotifications::items().value().size(), 2u) << "kept";
  signIn("1002");
  // The old scope is no longer current, so refreshReadStateTask returns false before it fetches.
  EXPECT_FALSE(await(ServerNotifications::refreshReadState(scope))) << "another account";
}

}  // namespace
}  // namespace korvel::app
