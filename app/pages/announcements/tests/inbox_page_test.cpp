// The inbox page against the test backend on virtual time: the chips and their counts,
// hiding with undo, the hidden list page by page with restore, marking everything read with
// the failures each of them reports, the company strips on top and pulling down to reload.

#include <gtest/gtest.h>

#include "app/pages/announcements/mark_all/inbox_mark_all_button.h"
#include "app/pages/announcements/tests/inbox_page_world.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"

namespace korvel::app {
namespace {

using namespace inbox_testing;

// The tests seed the backend, open the page, act on it by taps and drags, then compare the rows
// shown, the requests received and what the backend keeps. Answers are scripted by method and
// path: failing counts refusals, delays holds an answer back and overrides replaces it, each set
// before the action that sends the request. A pump shorter than a delay looks at the page with the
// request in flight, a longer one at the outcome. The pull tests extend this fixture, while the
// screenshots build on InboxPageWorld directly to choose the look.
class InboxPageTest : public InboxPageWorld {
 protected:
  // Call it before openInbox, which loads the feeds. The categories put the notifications under
  // different chips, and the ids do not follow the dates (502 is newer than 501), so a list sorted
  // by id would be noticed.
  void seed() {
    setItems("announcements", json::Json::array({announcementItem(73, "New locations", "2026-12-15T08:00:00Z")}));
    setItems("notifications",
             json::Json::array({notificationItem(501, "Renewed", "2026-12-10T09:00:00Z", "renewal"),
                                notificationItem(502, "Spring news", "2026-12-12T09:00:00Z", "announcement"),
                                notificationItem(503, "Pay your order", "2026-12-01T09:00:00Z", "checkout")}));
  }
  // The reminder log as the notifier recorded it (published once the page restored it).
  void seedReminders() {
    // The second reminder is dated 2099, after the test's present, so it must stay off the list.
    ReminderLog::items().setValue({reminderItem(41001, "Try the app", "2025-12-05T09:00:00Z", ReminderCategory::onboarding),
                                   reminderItem(41002, "Not yet", "2099-01-01T00:00:00Z", ReminderCategory::renewal)});
    pump();
  }
  // Reads the state from the button itself, so the button must be on screen; the hidden view has
  // none.
  bool markAllEnabled() {
    return screen.tester().widget<ui::TextButton>(find::byKey(key(InboxMarkAllButton::kKey))).enabled();
  }
};

// The candidates for rowsTopDown, which returns those on screen from top to bottom. The future
// reminder local:41002 is included so that listing it too early would fail the comparison.
const std::vector<std::string> kAll = {"announcement:73", "push:501", "push:502", "push:503", "local:41001", "local:41002"};

TEST_F(InboxPageTest, TheChipsCountTheUnreadRowsAndFilterTheList) {
  seed();
  openInbox();
  seedReminders();
  EXPECT_EQ(rowsTopDown(kAll), (std::vector<std::string>{"announcement:73", "push:502", "push:501", "push:503", "local:41001"}))
      << "newest first; the reminder still to come is not listed";
  // all 5, news 2 (the announcement and the "announcement" notification), services 1,
  // payment 1, tips 1 (the reminder).
  for (const auto& [chip, count] : std::vector<std::pair<std::string, std::string>>{
           {"all", "5"}, {"news", "2"}, {"services", "1"}, {"payment", "1"}, {"tips", "1"}}) {
    // The search stays inside one chip, because services, payment and tips all show "1".
    EXPECT_EQ(screen.tester().elements(find::descendant(find::byKey(key("inbox-filter-" + chip)), find::text(count))).size(), 1u)
        << chip;
  }
  tap("inbox-filter-news");
  EXPECT_EQ(rowsTopDown(kAll), (std::vector<std::string>{"announcement:73", "push:502"}));
  // The last chips lie past the screen's edge: the row scrolls.
  screen.tester().drag(find::byKey(key("inbox-filter-news")), {-300, 0});
  pump();
  tap("inbox-filter-tips");
  EXPECT_EQ(rowsTopDown(kAll), (std::vector<std::string>{"local:41001"}));
  // A chip replaces the filter before it rather than adding to it: after tips, only the services
  // row is left.
  tap("inbox-filter-services");
  EXPECT_EQ(rowsTopDown(kAll), (std::vector<std::string>{"push:501"}));
  tap("inbox-filter-payment");
  EXPECT_EQ(rowsTopDown(kAll), (std::vector<std::string>{"push:503"}));
  screen.expectCleanAssets();
}

TEST_F(InboxPageTest, NothingUnreadLeavesMarkAllDisabledAndTheEmptyStateSaysSo) {
  openInbox();
  EXPECT_TRUE(shows(AnnouncementsPage::kEmptyKey));
  EXPECT_EQ(textCount("No announcements yet."), 1u);
  EXPECT_FALSE(markAllEnabled());
}

TEST_F(InboxPageTest, HidingARowAsksTheBackendOnceAndUndoBringsItBack) {
  seed();
  openInbox();
  // Keeps the hide in flight, so the second tap at 100 ms meets a busy row instead of one that has
  // already gone.
  delays["POST /inbox/push/501/hide"] = 2s;
  screen.tester().tap(find::byKey(key("inbox-hide-push:501")));
  screen.tester().pump(100ms);
  screen.tester().tap(find::byKey(key("inbox-hide-push:501")));  // busy: does nothing
  pump(3s);
  EXPECT_EQ(sent("POST", "/inbox/push/501/hide"), 1u);
  EXPECT_TRUE(hiddenOnBackend("notifications", 501));
  EXPECT_FALSE(shows("inbox-row-push:501")) << "its store dropped it";
  ASSERT_EQ(textCount("Item hidden"), 1u);

  // Undo sends a restore to the backend, so the flag is cleared there and not just on the page.
  screen.tester().tap(find::text("Undo"));
  pump(2s);
  EXPECT_EQ(sent("POST", "/inbox/push/501/restore"), 1u);
  EXPECT_FALSE(hiddenOnBackend("notifications", 501));
}

TEST_F(InboxPageTest, AHideTheBackendRefusesStaysListedAndSaysSo) {
  seed();
  openInbox();
  // Refuses one request only. The row leaves the list when the backend has accepted the hide, so
  // here it stays.
  failing["POST /inbox/announcement/73/hide"] = 1;
  tap("inbox-hide-announcement:73");
  pump(2s);
  EXPECT_TRUE(shows("inbox-row-announcement:73"));
  EXPECT_EQ(textCount("Could not hide the item. Try again."), 1u);
  EXPECT_EQ(textCount("Item hidden"), 0u);
}

TEST_F(InboxPageTest, TheHiddenViewLoadsPagesRestoresAndKeepsRowsWhenAPageFails) {
  seed();
  json::Json hidden = notificationItem(503, "Pay your order", "2026-12-01T09:00:00Z", "checkout");
  // The flag keeps 503 out of the normal feed. The hidden list comes from the override below, but
  // the restore at the end has to clear this flag on the backend.
  hidden["hidden"] = true;
  setItems("notifications", json::Json::array({notificationItem(501, "Renewed", "2026-12-10T09:00:00Z", "renewal"), hidden}));
  openInbox();
  ASSERT_FALSE(shows("inbox-row-push:503"));

  // Two scripted pages: the first says more follow.
  std::vector<int> pagesAsked;
  // The lambda holds pagesAsked by reference, so it must not be called once this test has ended;
  // it is erased below before the failing reload.
  overrides["GET /inbox/hidden"] = [&](const korvel::testing::backend::ReceivedRequest& in) {
    // Pages count from 0: page 0 returns item 503 with has_more true, page 1 returns item 600 with
    // has_more false, which removes the load-more button.
    const int page = std::stoi(in.queryValue("page"));
    pagesAsked.push_back(page);
    json::Json n = page == 0 ? notificationItem(503, "Pay your order", "2026-12-01T09:00:00Z", "checkout")
                             : notificationItem(600, "Older hidden", "2026-10-01T09:00:00Z");
    return json::Json{{"status", "success"},
                      {"data", {{"announcements", json::Json::array()}, {"notifications", json::Json::array({n})}, {"has_more", page == 0}}}};
  };
  tap(AnnouncementsPage::kHiddenToggleKey);
  pump(2s);
  EXPECT_EQ(pagesAsked, std::vector<int>{0});
  // The candidates include 501, so this also shows that the normal rows are gone in the hidden
  // view.
  EXPECT_EQ(rowsTopDown(kAll), std::vector<std::string>{"push:503"});
  EXPECT_FALSE(shows(InboxMarkAllButton::kKey)) << "no mark-all in the hidden view";
  EXPECT_EQ(screen.tester().elements(find::descendant(find::byKey(key("inbox-filter-all")), find::text("1"))).size(), 0u)
      << "no counts in the hidden view";
  EXPECT_EQ(textCount("Back to inbox"), 1u);

  tap(AnnouncementsPage::kLoadMoreKey);
  pump(2s);
  // Loading more asks for page 1 alone and adds its rows below those of page 0, as the next two
  // checks show.
  EXPECT_EQ(pagesAsked, (std::vector<int>{0, 1}));
  EXPECT_TRUE(shows("inbox-row-push:600"));
  EXPECT_TRUE(shows("inbox-row-push:503"));
  EXPECT_FALSE(shows(AnnouncementsPage::kLoadMoreKey)) << "the second page was the last";

  // A failing page keeps the rows and says so once.
  overrides.erase("GET /inbox/hidden");
  failing["GET /inbox/hidden"] = 1;
  // The first tap goes back to the inbox, the second enters the hidden view again and asks for its
  // page, which now fails. The rows from the earlier visit must survive that.
  tap(AnnouncementsPage::kHiddenToggleKey);
  tap(AnnouncementsPage::kHiddenToggleKey);
  pump(2s);
  EXPECT_TRUE(shows("inbox-row-push:600"));
  EXPECT_EQ(textCount("Could not load the hidden items. Try again."), 1u);

  // Tapping a hidden card only shows its text.
  tap("inbox-row-push:503");
  EXPECT_TRUE(sheetOpen());
  // In the normal view the same tap would post a read mark.
  EXPECT_EQ(sent("POST", "/notifications/503/read"), 0u);
  closeSheet();

  tap("inbox-restore-push:503");
  pump(2s);
  EXPECT_EQ(sent("POST", "/inbox/push/503/restore"), 1u);
  EXPECT_FALSE(hiddenOnBackend("notifications", 503));
  EXPECT_FALSE(shows("inbox-row-push:503")) << "it left the hidden rows";
}

TEST_F(InboxPageTest, AnAccountChangeDropsTheHiddenViewAndALatePage) {
  seed();
  openInbox();
  // The account changes while this answer is held back, and the 4 s pump afterwards goes beyond
  // the 3 s, so the late page has arrived by the time of the checks.
  delays["GET /inbox/hidden"] = 3s;
  tap(AnnouncementsPage::kHiddenToggleKey);  // the page is on its way
  // "Hidden items" labels the toggle in the normal view and "Back to inbox" replaces it in the
  // hidden one, so a count of 0 means that the hidden view is on.
  EXPECT_EQ(textCount("Hidden items"), 0u) << "loading, with no rows yet";
  signIn("2002");
  pump(4s);
  EXPECT_EQ(textCount("Hidden items"), 1u) << "back in the normal view";
  // The late answer belongs to the account that left; it must neither add rows nor be reported as
  // a failure.
  EXPECT_EQ(textCount("Could not load the hidden items. Try again."), 0u) << "the old account's page is dropped";
  EXPECT_FALSE(shows(AnnouncementsPage::kLoadMoreKey));
}

TEST_F(InboxPageTest, MarkAllReadsEverythingAndAFailedRunSaysSo) {
  seed();
  openInbox();
  ASSERT_TRUE(markAllEnabled());
  // The first run is refused and the second goes through, which makes the two requests counted
  // below.
  failing["POST /inbox/read-all"] = 1;
  tap(InboxMarkAllButton::kKey);
  pump(2s);
  EXPECT_EQ(textCount("Could not mark everything as read. Try again."), 1u);
  // A refused run must not clear the count on the page while the backend still holds the items
  // unread.
  EXPECT_GT(currentInboxUnread(), 0);

  tap(InboxMarkAllButton::kKey);
  pump(3s);
  EXPECT_EQ(sent("POST", "/inbox/read-all"), 2u);
  // Looks at the backend's own items, and the two unread counts after it at the page's stores, so
  // both sides must agree.
  for (const json::Json& item : kept("notifications")) EXPECT_FALSE(item["read_at"].is_null()) << item.dump();
  EXPECT_EQ(Announcements::unread().value(), 0);
  EXPECT_EQ(ServerNotifications::unread().value(), 0);
}

TEST_F(InboxPageTest, CompanyInvitationsAndRepliesShowAboveMarkAllWithoutEnablingIt) {
  BusinessState::instance().setPendingInvitations({json::Json{{"data", {{"company_name", "Acme"}}}}});
  // The reply is unread, and both feeds are empty. If company items counted towards mark-all, the
  // button would be enabled here.
  BusinessState::instance().setCompanyNotifications(
      {json::Json{{"id", 7}, {"data", {{"read", false}, {"body", "Your access request was approved."}}}}});
  openInbox();
  ASSERT_EQ(textCount("Invitation to Acme"), 1u);
  ASSERT_TRUE(shows("business-reply-7"));
  const double markAllTop = screen.tester().getRect(find::byKey(key(InboxMarkAllButton::kKey))).top;
  // This is the rectangle of the strip's text, not of the whole strip.
  const ui::Rect strip = screen.tester().getRect(find::text("Invitation to Acme"));
  const ui::Rect reply = screen.tester().getRect(find::byKey(key("business-reply-7")));
  EXPECT_LT(strip.bottom, reply.top) << "the strip, then the replies";
  EXPECT_LE(reply.bottom, markAllTop) << "both above mark-all";
  EXPECT_FALSE(markAllEnabled()) << "company invitations and replies do not enable mark-all";

  tap(AnnouncementsPage::kHiddenToggleKey);
  pump(2s);
  EXPECT_EQ(textCount("Invitation to Acme"), 0u) << "the hidden view has no company strips";
  EXPECT_FALSE(shows("business-reply-7"));
}

TEST_F(InboxPageTest, ARefreshTheBackendFailsKeepsTheRowsSaysSoAndRetries) {
  setItems("notifications", json::Json::array({notificationItem(501, "Renewed", "2026-12-10T09:00:00Z", "renewal")}));
  openInbox();
  ASSERT_TRUE(shows("inbox-row-push:501"));
  const std::string failure = "The inbox could not be updated. Check your connection and try again.";
  EXPECT_EQ(textCount(failure), 0u) << "a refresh that worked says nothing";
  json::Json items = kept("notifications");
  // The new item exists on the backend only, so whether row 504 shows tells a reload that worked
  // from one that failed.
  items.push_back(notificationItem(504, "Fresh news", "2026-12-20T09:00:00Z", "announcement"));
  setItems("notifications", items);

  // One refusal is used up by the pull, so the retry gets a real answer.
  failing["GET /notifications"] = 1;
  screen.tester().drag(find::byKey(key(AnnouncementsPage::kListKey)), {0, 300});
  pump(2s);
  EXPECT_TRUE(shows("inbox-row-push:501")) << "the rows stay";
  EXPECT_FALSE(shows("inbox-row-push:504"));
  EXPECT_EQ(textCount(failure), 1u);

  // Counted after the failed pull, so the one extra request is the retry alone.
  const std::size_t feeds = sent("GET", "/notifications");
  screen.tester().tap(find::text("Retry"));
  pump(2s);
  EXPECT_EQ(sent("GET", "/notifications"), feeds + 1);
  EXPECT_TRUE(shows("inbox-row-push:504"));
  // Lets running animations end, so that a message on its way out is not counted.
  screen.tester().pumpAndSettle();
  EXPECT_EQ(textCount(failure), 0u) << "the retry worked";
}

// One way of pulling: the name becomes the end of the test's name, and pulled is the key of the
// widget that is dragged.
struct PullCase {
  const char* name;
  // Whether the list has a row before the pull (else the empty state is pulled).
  bool listed;
  const char* pulled;
};

class InboxPullTest : public InboxPageTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(InboxPullTest, PullingDownLoadsTheInboxAgain) {
  const PullCase& c = GetParam();
  if (c.listed) setItems("notifications", json::Json::array({notificationItem(501, "Renewed", "2026-12-10T09:00:00Z", "renewal")}));
  openInbox();
  // Makes sure the case starts in the view it is meant to pull.
  ASSERT_EQ(shows("inbox-row-push:501"), c.listed);
  const std::size_t feeds = sent("GET", "/notifications");
  json::Json items = kept("notifications");
  items.push_back(notificationItem(504, "Fresh news", "2026-12-20T09:00:00Z", "announcement"));
  setItems("notifications", items);
  // Time passes without a gesture, so a page that reloaded by itself would show row 504 here and
  // fail.
  pump(2s);
  ASSERT_FALSE(shows("inbox-row-push:504")) << "nothing asks before the pull";

  // The answer takes 1 s, so the look at 500 ms finds the spinner with the old rows, and the 2 s
  // pump after it finds the new one.
  delays["GET /notifications"] = 1s;
  screen.tester().drag(find::byKey(key(c.pulled)), {0, 300});
  pump(500ms);
  EXPECT_TRUE(shows(ui::RefreshIndicator::kIndicatorKey)) << "the spinner shows while it loads";
  EXPECT_FALSE(shows("inbox-row-push:504"));
  pump(2s);
  EXPECT_EQ(sent("GET", "/notifications"), feeds + 1);
  EXPECT_TRUE(shows("inbox-row-push:504"));
  // Item 504 is dated 20 December and 501 the 10th, so the new row comes out on top; from the
  // empty state it stands alone.
  EXPECT_EQ(rowsTopDown({"push:501", "push:504"}), c.listed ? (std::vector<std::string>{"push:504", "push:501"})
                                                            : (std::vector<std::string>{"push:504"}));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(shows(ui::RefreshIndicator::kIndicatorKey)) << "gone once loaded";
}

// GoogleTest accepts only letters, digits and underscores in these names, hence "the_list" and
// "the_empty_state".
INSTANTIATE_TEST_SUITE_P(Views, InboxPullTest,
                         ::testing::Values(PullCase{"the_list", true, AnnouncementsPage::kListKey},
                                           PullCase{"the_empty_state", false, AnnouncementsPage::kEmptyKey}),
                         [](const ::testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

// The page with items, in English and Arabic, at both pixel ratios.
class InboxPageScreens : public InboxPageWorld, public ::testing::WithParamInterface<screen_testing::ScreenLook> {
 protected:
  // The look has to reach the base constructor. GetParam can be called this early because
  // GoogleTest sets the parameter before it creates the fixture.
  InboxPageScreens() : InboxPageWorld(GetParam()) {}
};

TEST_P(InboxPageScreens, WithItems) {
  setItems("announcements", json::Json::array({announcementItem(73, "New locations in Oslo and Lisbon", "2026-12-15T08:00:00Z")}));
  setItems("notifications",
           json::Json::array({notificationItem(501, "Your service was renewed", "2026-12-10T09:00:00Z", "renewal"),
                              notificationItem(503, "Finish your order", "2026-12-01T09:00:00Z", "checkout")}));
  BusinessState::instance().setPendingInvitations({json::Json{{"data", {{"company_name", "Northwind"}}}}});
  BusinessState::instance().setCompanyNotifications(
      {json::Json{{"id", 7}, {"data", {{"read", false}, {"body", "Your access to the company VPN was approved."}}}}});
  openInbox();
  // Set after openInbox for the same reason as in seedReminders: the page restores the log first.
  ReminderLog::items().setValue({reminderItem(41001, "Connect in one tap", "2025-12-05T09:00:00Z", ReminderCategory::onboarding)});
  pump();
  // A picture still loading would be missing from the screenshot.
  screen.waitForImages();
  screen.screenshot("inbox_page");
  screen.expectCleanAssets();
}

// Runs the test once for each look and names the run after it, so a failure tells which look
// broke.
INSTANTIATE_TEST_SUITE_P(EveryLook, InboxPageScreens, ::testing::ValuesIn(screen_testing::screenLooks()),
                         [](const ::testing::TestParamInfo<screen_testing::ScreenLook>& info) { return info.param.name(); });

}  // namespace
}  // namespace korvel::app
