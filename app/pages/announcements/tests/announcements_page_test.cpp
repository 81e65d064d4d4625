// The inbox screen: it refreshes the feeds when it opens and lists their announcements and
// server notifications newest first, unread ones marked; a tapped item shows its text and,
// when unread, is marked read on the backend, which the inbox's unread count then follows;
// with nothing to list it says so. On virtual time against a scripted backend, drawn through
// the program's fonts and shipped texts, and taken as screenshots in English and Arabic (with
// a company invitation's strip over the items).

#include "app/pages/announcements/announcements_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/announcements/testing/announcement_test_basics.h"
#include "app/pages/announcements/testing/announcement_test_feed.h"
#include "app/pages/announcements/testing/signed_in_api.h"
#include "app/services/account/business_invitation_strip.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/site/site_endpoint.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace announcement_testing;

json::Json notification(int id, const std::string& title, const std::string& body, const std::string& createdAt,
                        const json::Json& readAt = nullptr) {
  return {{"id", id}, {"title", title}, {"body", body}, {"created_at", createdAt}, {"read_at", readAt}};
}

json::Json announcement(int id, const std::string& title, const std::string& body, const std::string& publishedAt) {
  return announcementJson({.id = id, .title = title, .body = body, .publishedAt = publishedAt});
}

// The account's two feeds as the backend answers them, and its answers to the marks: each
// mark makes the item read and answers the feed's new unread count.
class InboxBackend {
 public:
  InboxBackend(screen_testing::AppScreen& screen, json::Json announcements, json::Json notifications)
      : _fake(http::FakeHttpAdapter::create(screen.tester().executor())),
        _announcements(std::move(announcements)),
        _notifications(std::move(notifications)) {
    _fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    _api.emplace(screen.tester().executor(), _fake);
  }
  InboxBackend(const InboxBackend&) = delete;
  InboxBackend& operator=(const InboxBackend&) = delete;

  // The paths of the marks sent, in order.
  std::vector<std::string> marks() const { return postedPaths(*_fake); }
  std::size_t feedReads() const {
    std::size_t reads = 0;
    for (const http::FakeRequest& r : _fake->requests()) {
      if (r.method == "GET" && (pathOf(r.url).ends_with("/notifications") || pathOf(r.url).ends_with("/announcements"))) ++reads;
    }
    return reads;
  }

 private:
  static int unreadOf(const json::Json& list) {
    int unread = 0;
    for (const json::Json& item : list) unread += item["read_at"].is_null() ? 1 : 0;
    return unread;
  }

  http::FakeReply markIn(json::Json& list, const std::string& path, const std::string& prefix) {
    const std::string idText = path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size());
    for (json::Json& item : list) {
      if (std::to_string(item["id"].get<int>()) == idText) item["read_at"] = "2026-12-28T12:00:00Z";
    }
    return apiSuccess({{"unread", unreadOf(list)}});
  }

  http::FakeReply answer(const http::FakeRequest& request) {
    const std::string path = pathOf(request.url);
    if (path.ends_with("/health")) return apiHealthy();
    if (request.method == "GET" && path.ends_with("/notifications")) {
      return apiSuccess({{"notifications", _notifications}, {"unread", unreadOf(_notifications)}});
    }
    if (request.method == "GET" && path.ends_with("/announcements")) {
      return apiSuccess({{"announcements", _announcements}, {"unread", unreadOf(_announcements)}});
    }
    if (request.method == "POST") {
      if (const std::size_t at = path.find("/notifications/"); at != std::string::npos) {
        return markIn(_notifications, path.substr(at), "/notifications/");
      }
      if (const std::size_t at = path.find("/announcements/"); at != std::string::npos) {
        return markIn(_announcements, path.substr(at), "/announcements/");
      }
    }
    return http::FakeReply::text(404, "none");
  }

  std::shared_ptr<http::FakeHttpAdapter> _fake;
  json::Json _announcements;
  json::Json _notifications;
  std::optional<SignedInApi> _api;
};

json::Json someAnnouncements() {
  return json::Json::array({announcement(73, "New locations", "Oslo and Lisbon are open now.", "2026-12-15T08:00:00Z")});
}

json::Json someNotifications() {
  return json::Json::array({notification(501, "Service 1001 renewed", "Your service runs until next month",
                                         "2026-11-02T09:00:00Z"),
                            notification(502, "New IP address", "Service 1001 has a new address", "2026-11-20T18:30:00Z",
                                         "2026-11-21T07:00:00Z")});
}

// Closes the notice sheet the tap opened.
void closeSheet(ui::WidgetTester& tester) {
  ui::Navigator::of(tester.element(find::byKey(key(NotificationSheet::kKey)))).pop();
  tester.pump(std::chrono::seconds(1));
}

// The rows' keys from top to bottom.
std::vector<std::string> rowsTopDown(ui::WidgetTester& tester) {
  std::vector<std::pair<double, std::string>> found;
  for (const std::string name : {"inbox-row-announcement:73", "inbox-row-push:501", "inbox-row-push:502"}) {
    if (!tester.elements(find::byKey(key(name))).empty()) found.emplace_back(tester.getRect(find::byKey(key(name))).top, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (const auto& [top, name] : found) out.push_back(name);
  return out;
}

// An announcement opens in its sheet; its button, a change-IP link of the website, opens
// the change-of-IP flow for its service and closes the sheet.
TEST(AnnouncementsPage, AChangeIpLinkOpensTheChangeOfIpFlow) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  json::Json offer = announcement(74, "Fresh address", "Get a new IP for your server.", "2026-12-16T08:00:00Z");
  offer["cta_label"] = "Change IP";
  offer["cta_url"] = SiteEndpoint::builtInOrigins().front() + "/en/account-page/active-services?change_ip=4242";
  InboxBackend backend(screen, json::Json::array({offer, announcement(73, "New locations", "Oslo.", "2026-12-15T08:00:00Z")}),
                       json::Json::array());
  ChangeIpAction::reset();
  screen.show(AnnouncementsPage::create({}));
  screen.tester().pump(1s);

  screen.tester().tap(find::byKey(key("inbox-row-announcement:74")));
  screen.tester().pump(1s);
  ASSERT_TRUE(find::byKey(key(kNoticeSheetItemActionKey)).exists()) << "the announcement's own button";
  screen.tester().tap(find::byKey(key(kNoticeSheetItemActionKey)));
  screen.tester().pump(1s);
  EXPECT_EQ(ChangeIpAction::pending(), "4242");
  EXPECT_FALSE(find::byKey(key(NotificationSheet::kKey)).exists()) << "the sheet closed";
  EXPECT_EQ(backend.marks(), (std::vector<std::string>{"/api/announcements/74/read", "/api/announcements/74/clicked"}))
      << "read when opened, clicked when its button was used";

  // Another item still shows its text.
  screen.tester().tap(find::byKey(key("inbox-row-announcement:73")));
  screen.tester().pump(1s);
  EXPECT_TRUE(find::byKey(key(NotificationSheet::kKey)).exists());
  closeSheet(screen.tester());
  ChangeIpAction::reset();
}

TEST(AnnouncementsPage, ItListsTheRefreshedFeedsNewestFirstAndMarksATappedUnreadItemRead) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  InboxBackend backend(screen, someAnnouncements(), someNotifications());
  screen.show(AnnouncementsPage::create({}));
  screen.tester().pump(1s);
  EXPECT_EQ(backend.feedReads(), 2u) << "opening refreshes both feeds";
  EXPECT_EQ(rowsTopDown(screen.tester()), (std::vector<std::string>{"inbox-row-announcement:73", "inbox-row-push:502",
                                                                    "inbox-row-push:501"}));
  EXPECT_EQ(screen.tester().elements(find::text("Announcements")).size(), 1u) << "the title";
  EXPECT_EQ(currentInboxUnread(), 2);

  // A read item shows its text and sends nothing.
  screen.tester().tap(find::byKey(key("inbox-row-push:502")));
  screen.tester().pump(1s);
  EXPECT_EQ(screen.tester().elements(find::text("Service 1001 has a new address")).size(), 2u) << "the row and the notice";
  EXPECT_TRUE(backend.marks().empty());
  closeSheet(screen.tester());

  // An unread one is marked read; the count and the row follow the backend's answer.
  screen.tester().tap(find::byKey(key("inbox-row-push:501")));
  screen.tester().pump(1s);
  EXPECT_EQ(backend.marks(), std::vector<std::string>{"/api/notifications/501/read"});
  EXPECT_EQ(currentInboxUnread(), 1);
  ASSERT_EQ(ServerNotifications::items().value().size(), 2u);
  EXPECT_FALSE(ServerNotifications::items().value()[0].unread()) << "kept as read";
  closeSheet(screen.tester());

  screen.tester().tap(find::byKey(key("inbox-row-announcement:73")));
  screen.tester().pump(1s);
  EXPECT_EQ(backend.marks().back(), "/api/announcements/73/read");
  EXPECT_EQ(currentInboxUnread(), 0);
  closeSheet(screen.tester());

  // Tapped again, it is read already: nothing more is sent.
  screen.tester().tap(find::byKey(key("inbox-row-push:501")));
  screen.tester().pump(1s);
  EXPECT_EQ(backend.marks().size(), 2u);
  screen.expectCleanAssets();
}

TEST(AnnouncementsPage, WithNothingToListItSaysSo) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  InboxBackend backend(screen, json::Json::array(), json::Json::array());
  screen.show(AnnouncementsPage::create({}));
  screen.tester().pump(1s);
  EXPECT_EQ(backend.feedReads(), 2u);
  ASSERT_EQ(screen.tester().elements(find::byKey(key(AnnouncementsPage::kEmptyKey))).size(), 1u);
  EXPECT_EQ(screen.tester().elements(find::text("No announcements yet.")).size(), 1u);
  EXPECT_TRUE(screen.tester().elements(find::byKey(key(AnnouncementsPage::kListKey))).empty());
  screen.expectCleanAssets();
}

// The screen with items and empty, in every look.
TEST(AnnouncementsPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    for (const bool empty : {false, true}) {
      screen_testing::AppScreen screen(look);
      InboxBackend backend(screen, empty ? json::Json::array() : someAnnouncements(),
                           empty ? json::Json::array() : someNotifications());
      // With items, a company invitation waits too: its strip heads the list.
      BusinessInvitationStrip::serverEnabled().setValue(true);
      BusinessState::instance().setPendingInvitations(
          empty ? std::vector<json::Json>{} : std::vector<json::Json>{json::Json{{"data", {{"company_name", "Northwind"}}}}});
      screen.show(AnnouncementsPage::create({}));
      screen.tester().pump(1s);
      screen.waitForImages();
      screen.screenshot(empty ? "announcements_page_empty" : "announcements_page");
      screen.expectCleanAssets();
      BusinessState::instance().reset();
    }
  }
}

}  // namespace
}  // namespace korvel::app
