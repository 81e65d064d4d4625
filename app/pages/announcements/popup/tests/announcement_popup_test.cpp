// The home screen's announcement pop-up: it shows the due announcement once per account (on
// virtual time, against a backend fake), its buttons mark it dismissed or read, an
// announcement with its own action hands the press to the action, nothing shows for a screen
// that went while the store was asked, and how it looks.

#include "app/pages/announcements/popup/announcement_popup.h"
#include "app/pages/announcements/popup/home_popup_offer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/sheet/notice_sheet_item.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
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

json::Json announcement(int id, bool popup, const std::string& ctaLabel = "", const std::string& ctaUrl = "") {
  return {{"id", id},
          {"slug", "news-" + std::to_string(id)},
          {"kind", "release"},
          {"popup", popup},
          {"title", "Version 2 is here"},
          {"body", "Faster connections and a new location picker."},
          {"published_at", "2026-12-15T08:00:00Z"},
          {"cta_label", ctaLabel},
          {"cta_url", ctaUrl},
          {"read_at", nullptr}};
}

std::string pathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string path = start == std::string::npos ? "/" : url.substr(start);
  if (const std::size_t query = path.find('?'); query != std::string::npos) path.resize(query);
  return path;
}

// A signed-in account whose announcements feed the fake backend answers; the home screen
// the pop-up is offered on; the touches the backend received.
class AnnouncementPopupTest : public ::testing::Test {
 protected:
  explicit AnnouncementPopupTest(screen_testing::ScreenLook look = {"en", 1}) : screen(look) {}

  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    Preferences::setStorage(nullptr);
    fake = http::FakeHttpAdapter::create(screen.tester().executor());
    fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), fake));
    MyAPI::reset();
    Announcements::reset();
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
    showHome();
  }
  void TearDown() override {
    MyAPI::_http().close(true);
    MyAPI::reset();
    Announcements::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  void showHome() {
    home = nullptr;
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    screen.tester().pump();
  }

  void load(json::Json list) {
    feed = std::move(list);
    Announcements::refresh(true).ignore();
    screen.tester().pump(1s);
  }

  // Offers the pop-up; answers whether its future completed after the pumps.
  bool offer(bool settle = true) {
    done = false;
    maybeShowAnnouncementPopup(*home, [this](NoticeScreen popup, NoticeSheetItem item) {
      acted.push_back(item);
      if (ui::BuildContext* c = shownScreen(popup)) ui::Navigator::of(*c).pop();
      return toolkit::async::makeReadyFuture();
    }).then([this] { done = true; }).ignore();
    if (settle) screen.tester().pumpAndSettle();
    return done;
  }

  bool popupShown() { return find::byKey(key(detail::AnnouncementPopup::kKey)).exists(); }

  std::vector<std::string> touches() const {
    std::vector<std::string> out;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.method == "POST") out.push_back(pathOf(r.url));
    }
    return out;
  }

  http::FakeReply answer(const http::FakeRequest& request) {
    const std::string path = pathOf(request.url);
    auto success = [](const json::Json& data) { return http::FakeReply::json(200, {{"status", "success"}, {"data", data}}); };
    if (path.ends_with("/health")) return http::FakeReply::json(200, {{"status", "success"}});
    if (request.method == "GET" && path.ends_with("/announcements")) {
      return success({{"announcements", feed}, {"unread", static_cast<int>(feed.size())}});
    }
    if (request.method == "POST" && path.find("/announcements/") != std::string::npos) return success({{"unread", 0}});
    return http::FakeReply::text(404, "none");
  }

  screen_testing::AppScreen screen;
  std::shared_ptr<http::FakeHttpAdapter> fake;
  json::Json feed = json::Json::array();
  ui::BuildContext* home = nullptr;
  std::vector<NoticeSheetItem> acted;
  bool done = false;
};

TEST_F(AnnouncementPopupTest, ADueAnnouncementShowsOnceAndItsCloseButtonDismissesIt) {
  load(json::Json::array({announcement(9, true)}));
  EXPECT_FALSE(offer()) << "open until the pop-up closes";
  ASSERT_TRUE(popupShown());
  EXPECT_TRUE(find::text("Version 2 is here").exists());
  EXPECT_TRUE(find::text("GOT IT").exists()) << "no action of its own";

  screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kCloseKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(done);
  EXPECT_EQ(touches(), std::vector<std::string>{"/api/announcements/9/dismissed"});
  ASSERT_EQ(Announcements::items().value().size(), 1u);
  EXPECT_TRUE(Announcements::items().value()[0].dismissed());
  EXPECT_TRUE(Announcements::items().value()[0].unread()) << "closing is no reading";

  // Offered once per account: a second offer finds nothing due, also after a fresh feed that
  // still carries it undismissed.
  load(json::Json::array({announcement(9, true)}));
  EXPECT_TRUE(offer());
  EXPECT_FALSE(popupShown());
}

TEST_F(AnnouncementPopupTest, ThePrimaryButtonMarksItReadAndCloses) {
  load(json::Json::array({announcement(9, true)}));
  offer();
  screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kPrimaryKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(done);
  EXPECT_EQ(touches(), std::vector<std::string>{"/api/announcements/9/read"});
  EXPECT_FALSE(Announcements::items().value()[0].unread());
  EXPECT_TRUE(acted.empty()) << "no action to run";
}

TEST_F(AnnouncementPopupTest, AnAnnouncementWithItsOwnButtonHandsThePressToTheAction) {
  load(json::Json::array({announcement(12, true, "See what's new", "https://www.korvelvpn.test/news")}));
  offer();
  EXPECT_TRUE(find::text("SEE WHAT'S NEW").exists());
  screen.tester().tap(find::byKey(key(detail::AnnouncementPopup::kPrimaryKey)));
  screen.tester().pumpAndSettle();
  ASSERT_EQ(acted.size(), 1u);
  EXPECT_EQ(acted[0].id, 12);
  EXPECT_EQ(acted[0].buttonLink, "https://www.korvelvpn.test/news");
  EXPECT_EQ(touches(), std::vector<std::string>{"/api/announcements/12/read"});
  EXPECT_FALSE(popupShown()) << "the action closed it";
}

TEST_F(AnnouncementPopupTest, NothingIsDueWithoutAPopupFlagOrForAReadOne) {
  json::Json read = announcement(5, true);
  read["read_at"] = "2026-12-16T08:00:00Z";
  load(json::Json::array({announcement(4, false), read}));
  EXPECT_TRUE(offer());
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(touches().empty());
}

TEST_F(AnnouncementPopupTest, AScreenThatWentWhileTheStoreWasAskedShowsNothing) {
  load(json::Json::array({announcement(9, true)}));
  offer(false);
  screen.showBare(ui::SizedBox::create({}));  // the screen goes before the store answers
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(done);
}

// The home screen's offer: after the account's announcements load, for the same signed-in
// account only.
TEST_F(AnnouncementPopupTest, TheHomeOffersItOnceTheAnnouncementsHaveLoaded) {
  feed = json::Json::array({announcement(9, true)});
  offerAnnouncementPopupWhenLoaded(*home).ignore();
  screen.tester().pump(1s);
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(popupShown()) << "loaded by the offer itself";
}

TEST_F(AnnouncementPopupTest, AnAccountChangeDuringTheLoadOffersNothing) {
  feed = json::Json::array({announcement(9, true)});
  offerAnnouncementPopupWhenLoaded(*home).ignore();
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  screen.tester().pump(1s);
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
}

TEST_F(AnnouncementPopupTest, SignedOutTheHomeOffersNothing) {
  feed = json::Json::array({announcement(9, true)});
  MyAPI::reset();
  offerAnnouncementPopupWhenLoaded(*home).ignore();
  screen.tester().pump(1s);
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(fake->requests().empty());
}

class AnnouncementPopupScreens : public AnnouncementPopupTest,
                                 public ::testing::WithParamInterface<screen_testing::ScreenLook> {
 protected:
  AnnouncementPopupScreens() : AnnouncementPopupTest(GetParam()) {}
};

TEST_P(AnnouncementPopupScreens, ThePopup) {
  json::Json item = announcement(9, true, "See what's new", "https://www.korvelvpn.test/news");
  item["title"] = screen.texts()->tr("notice_action_trial");
  item["body"] = screen.texts()->tr("business_error_network");
  load(json::Json::array({item}));
  offer();
  screen.waitForImages();
  screen.screenshot("announcement_popup");
  screen.expectCleanAssets();
}

INSTANTIATE_TEST_SUITE_P(Looks, AnnouncementPopupScreens, ::testing::ValuesIn(screen_testing::screenLooks()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace korvel::app
