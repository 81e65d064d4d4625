// The announcement button's action: the click is reported, then by its link: a change-IP
// link queues the change of IP and opens nothing else, another link opens outside the app,
// none only closes; the sheet is closed in every case. And which links are buy-more links.

#include "app/pages/announcements/actions/announcement_action.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/announcements/actions/buy_more_link.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/site/tests/fake_account.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

std::string pathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string path = start == std::string::npos ? "/" : url.substr(start);
  if (const std::size_t query = path.find('?'); query != std::string::npos) path.resize(query);
  return path;
}

class AnnouncementActionTest : public ::testing::Test {
 protected:
  AnnouncementActionTest() : screen({"en", 1}), launcher(screen.tester().executor()) {}
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    Preferences::setStorage(nullptr);
    fake = http::FakeHttpAdapter::create(screen.tester().executor());
    fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), fake));
    MyAPI::reset();
    Announcements::reset();
    ChangeIpAction::reset();
    KorvelOutboundLinks::setContext({.launcher = &launcher});
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    screen.tester().pump();
    Announcements::refresh(true).ignore();
    screen.tester().pump(1s);
    fake->clearRequests();
  }
  void TearDown() override {
    KorvelOutboundLinks::setContext({});
    ChangeIpAction::reset();
    MyAPI::_http().close(true);
    MyAPI::reset();
    Announcements::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  http::FakeReply answer(const http::FakeRequest& request) {
    const std::string path = pathOf(request.url);
    auto success = [](const json::Json& data) { return http::FakeReply::json(200, {{"status", "success"}, {"data", data}}); };
    if (path.ends_with("/health")) return http::FakeReply::json(200, {{"status", "success"}});
    if (request.method == "GET" && path.ends_with("/announcements")) {
      json::Json a = {{"id", 7}, {"title", "News"}, {"published_at", "2026-03-01T08:00:00Z"}, {"read_at", nullptr}};
      return success({{"announcements", json::Json::array({a})}, {"unread", 1}});
    }
    if (request.method == "POST") return success({{"unread", 0}});
    return http::FakeReply::text(404, "none");
  }

  // Opens a sheet whose own button has the link, presses it and lets the action finish.
  void press(std::int64_t id, const std::string& link) {
    showNoticeSheet(*home, {.item = {.id = id, .title = "News", .buttonLabel = "Open", .buttonLink = link},
                            .itemAction = runAnnouncementAction})
        .ignore();
    screen.tester().pumpAndSettle();
    ASSERT_TRUE(find::byKey(key(kNoticeSheetItemActionKey)).exists());
    screen.tester().tap(find::byKey(key(kNoticeSheetItemActionKey)));
    screen.tester().pumpAndSettle();
  }

  std::vector<std::string> posts() const {
    std::vector<std::string> out;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.method == "POST") out.push_back(pathOf(r.url));
    }
    return out;
  }
  bool sheetOpen() { return ui::Navigator::of(*home).canPop(); }

  screen_testing::AppScreen screen;
  testing::RecordingLauncher launcher;
  std::shared_ptr<http::FakeHttpAdapter> fake;
  ui::BuildContext* home = nullptr;
};

TEST_F(AnnouncementActionTest, AWebLinkOpensOutsideTheAppAndTheSheetCloses) {
  press(7, "https://example.test/news");
  EXPECT_EQ(launcher.launched, std::vector<std::string>{"https://example.test/news"});
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/7/clicked"});
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, ALinkThatDoesNotOpenStillClosesTheSheet) {
  launcher.fails = true;
  press(0, "https://example.test/news");
  EXPECT_EQ(launcher.launched.size(), 1u);
  EXPECT_TRUE(posts().empty()) << "a transient notice reports no click";
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, AChangeIpLinkQueuesTheChangeAndOpensNothingElse) {
  press(7, SiteEndpoint::builtInOrigins().front() + "/en/account-page/active-services?change_ip=4242");
  screen.tester().pump(100ms);
  EXPECT_EQ(ChangeIpAction::pending(), "4242");
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, APurchaseLinkClosesTheSheetWithoutOpeningALink) {
  press(7, "korvelvpn://buy?plan=shared");
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, AnEmptyLinkIsReportedAsClickedAndOnlyClosesTheSheet) {
  showNoticeSheet(*home, {.item = {.id = 7, .title = "News"}}).ignore();
  screen.tester().pumpAndSettle();
  ASSERT_TRUE(sheetOpen());
  const NoticeScreen sheet = noticeScreenOf(screen.tester().element(find::byKey(key(NotificationSheet::kKey))));
  runAnnouncementAction(sheet, {.id = 7, .title = "News"}).ignore();
  screen.tester().pumpAndSettle();
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/7/clicked"});
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
  EXPECT_FALSE(sheetOpen());
}

TEST(BuyMoreLinkTest, OnlyTheAppsBuyHost) {
  EXPECT_TRUE(isBuyMoreLink("korvelvpn://buy"));
  EXPECT_TRUE(isBuyMoreLink(" KORVELVPN://BUY?plan=12 "));
  EXPECT_FALSE(isBuyMoreLink("korvelvpn://order?plan=12"));
  EXPECT_FALSE(isBuyMoreLink("https://buy/"));
  EXPECT_FALSE(isBuyMoreLink(""));
  EXPECT_FALSE(isBuyMoreLink(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
