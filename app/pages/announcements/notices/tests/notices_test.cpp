// The notices that open in the notice sheet: the bell's button label of an announcement,
// which buttons each notice shows (their keys and labels) and what they do, the bell item's
// announcement with its texts and offer, and the bell's announcement lookup on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/notices/announcement_notices.h"
#include "app/pages/announcements/notices/bell_button_label.h"
#include "app/pages/announcements/notices/bell_lookup.h"
#include "app/pages/announcements/notices/bell_notices.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/checkout/shared_price_hint.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/site_endpoint.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
time::MicroTime at(const char* iso) { return *time::parseIso8601(iso); }

json::Json announcementJson(int id, const std::string& slug, const std::string& ctaLabel = "",
                            const std::string& ctaUrl = "") {
  return {{"id", id},
          {"slug", slug},
          {"kind", "promo"},
          {"title", "Spring sale"},
          {"body", "Half off this week."},
          {"published_at", "2026-03-01T08:00:00Z"},
          {"cta_label", ctaLabel},
          {"cta_url", ctaUrl},
          {"read_at", nullptr}};
}

Announcement announcementOf(const json::Json& value) { return *Announcement::fromJson(value); }

std::string pathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string path = start == std::string::npos ? "/" : url.substr(start);
  if (const std::size_t query = path.find('?'); query != std::string::npos) path.resize(query);
  return path;
}

// A signed-in account, its announcements feed on a fake backend (answered after `delay`),
// and a screen the notices open on.
class NoticesTest : public ::testing::Test {
 protected:
  NoticesTest() : screen({"en", 1}) {}
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    Preferences::setStorage(nullptr);
    fake = http::FakeHttpAdapter::create(screen.tester().executor());
    fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), fake));
    MyAPI::reset();
    Announcements::reset();
    ChangeIpAction::reset();
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    screen.tester().pump();
  }
  void TearDown() override {
    ChangeIpAction::reset();
    MyAPI::_http().close(true);
    MyAPI::reset();
    Announcements::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  void load(json::Json list) {
    feed = std::move(list);
    Announcements::refresh(true).ignore();
    screen.tester().pump(1s);
    fake->clearRequests();
  }

  std::vector<std::string> posts() const {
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
      return success({{"announcements", feed}, {"unread", static_cast<int>(feed.size())}}).after(delay);
    }
    if (request.method == "POST") return success({{"unread", 0}});
    return http::FakeReply::text(404, "none");
  }

  bool shown(const std::string& k) { return find::byKey(key(k)).exists(); }

  screen_testing::AppScreen screen;
  std::shared_ptr<http::FakeHttpAdapter> fake;
  json::Json feed = json::Json::array();
  time::Duration delay{};
  ui::BuildContext* home = nullptr;
};

TEST_F(NoticesTest, TheBellsButtonLabelOfAnAnnouncement) {
  const std::string site = SiteEndpoint::builtInOrigins().front();
  struct Case {
    std::string label, link;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"Get 3 months (save 20%)", "https://example.test/offer", "Get 3 months"},
      {"(30% off)", "https://example.test/offer", "(30% off)"},
      {"Read more (news)", "https://example.test/offer", "Read more (news)"},
      {"   ", "https://example.test/offer", std::nullopt},
      {"Buy (2 for 1)", "korvelvpn://buy?trial=1", "Buy"},
      {"Renew (1 year)", site + "/en/account-page/subscriptions?renew_service=42", "Renew"},
      {"Try (7 days)", "korvelvpn://order?trial=1", "Start free trial"},
      {"Free (0 $)", "korvelvpn://order?plan=free", "Use the free plan"},
      {"Shared (3 seats)", "korvelvpn://order?plan=shared", noticeButtonLabel("notice_action_shared")},
      {"Buy now (now 10% off)", "korvelvpn://order", "See plans"},
  };
  const toolkit::l10n::Localizations& texts = *screen.texts();
  for (const Case& c : cases) {
    EXPECT_EQ(bellButtonLabel(announcementOf(announcementJson(1, "x", c.label, c.link)), texts), c.shown)
        << c.label << " " << c.link;
  }
}

TEST_F(NoticesTest, AnAnnouncementShowsAButtonForItsOwnActionOrAnOfferOfItsSlug) {
  EXPECT_TRUE(announcementHasButton(announcementOf(announcementJson(1, "spring", "Open", "https://example.test/"))));
  EXPECT_FALSE(announcementHasButton(announcementOf(announcementJson(1, "spring", "Open", ""))));
  EXPECT_TRUE(announcementHasButton(announcementOf(announcementJson(1, "first-hour-trial-web-2026"))));
  EXPECT_FALSE(announcementHasButton(announcementOf(announcementJson(1, "first-hour-trial-webinar"))));
}

TEST_F(NoticesTest, EachBellNoticeShowsItsOneButton) {
  struct Case {
    const char* why;
    std::function<toolkit::async::Future<void>()> open;
    const char* buttonKey;
    const char* label;
  };
  const time::MicroTime when = at("2026-03-05T12:00:00Z");
  const std::vector<Case> cases = {
      {"support reply", [&] { return showSupportReplyNotice(*home, when, "We answered", "Support"); }, kNoticeSupportKey,
       "MY TICKETS"},
      {"change IP", [&] { return showChangeIpNotice(*home, when, "Blocked?", "4242", "Change IP"); }, kNoticeChangeIpKey,
       "CHANGE IP"},
      {"assistant", [&] { return showAgentConfirmNotice(*home, when, "Zel wants to", "agent_confirm_id:7", "bell", "Zel"); },
       kNoticeAgentConfirmKey, "CONFIRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.open().ignore();
    screen.tester().pumpAndSettle();
    EXPECT_TRUE(shown(c.buttonKey));
    EXPECT_TRUE(find::descendant(find::byKey(key(c.buttonKey)), find::text(c.label)).exists());
    EXPECT_TRUE(find::text("March 5, 2026").exists());
    EXPECT_EQ(screen.tester().elements(find::byType<ui::OutlinedButton>()).size(), 0u) << "one filled button";
    ui::Navigator::of(*home).pop();
    screen.tester().pumpAndSettle();
  }
  screen.expectCleanAssets();
}

TEST_F(NoticesTest, TheChangeIpButtonQueuesTheChangeForTheService) {
  showChangeIpNotice(*home, at("2026-03-05T12:00:00Z"), "Blocked?", "4242", "Change IP").ignore();
  screen.tester().pumpAndSettle();
  screen.tester().tap(find::byKey(key(kNoticeChangeIpKey)));
  screen.tester().pump(100ms);
  EXPECT_FALSE(shown(NotificationSheet::kKey) && ui::Navigator::of(*home).canPop()) << "the sheet closed";
  EXPECT_EQ(ChangeIpAction::pending(), "4242");
}

TEST_F(NoticesTest, APlainNoticeHasNoButtonUnlessGivenOne) {
  bool ran = false;
  showNotificationText(*home, "Body", "Title", {.actionLabel = "Pay", .kind = "reminder"}).ignore();
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(shown(kNoticeSheetActionKey)) << "a label without onAction";
  ui::Navigator::of(*home).pop();
  screen.tester().pumpAndSettle();

  showNotificationText(*home, "Body", "Title",
                       {.actionLabel = "Pay", .onAction = [&ran](NoticeScreen) {
                          ran = true;
                          return toolkit::async::makeReadyFuture();
                        }})
      .ignore();
  screen.tester().pumpAndSettle();
  screen.tester().tap(find::byKey(key(kNoticeSheetActionKey)));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ran);
}

TEST_F(NoticesTest, ABellItemsAnnouncementTakesTheItemsTextsAndTheOffersButtons) {
  load(json::Json::array({announcementJson(31, "first-hour-trial-web", "Open", "https://example.test/"),
                          announcementJson(32, "spring", "Get 3 months (save 20%)", "https://example.test/")}));
  const std::vector<Announcement> list = Announcements::items().value();
  ASSERT_EQ(list.size(), 2u);

  // The offer's buttons replace the announcement's own.
  showNotificationWithAnnouncement(*home, list[0], at("2026-03-05T12:00:00Z"), "  ", "Trial today").ignore();
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(find::text("Trial today").exists());
  EXPECT_TRUE(find::text("Half off this week.").exists()) << "a blank body falls back to the announcement's";
  EXPECT_TRUE(shown("notice-action-trial"));
  EXPECT_FALSE(shown(kNoticeSheetItemActionKey));
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/31/read"});
  ui::Navigator::of(*home).pop();
  screen.tester().pumpAndSettle();

  // Without an offer its own button shows, with the bell's label.
  showNotificationWithAnnouncement(*home, list[1], at("2026-03-05T12:00:00Z"), "Item body", "").ignore();
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(find::text("Spring sale").exists());
  EXPECT_TRUE(find::text("Item body").exists());
  EXPECT_TRUE(shown(kNoticeSheetItemActionKey));
  EXPECT_TRUE(find::text("GET 3 MONTHS").exists());
}

TEST_F(NoticesTest, OpeningAnAnnouncementMarksItReadAndShowsItsOwnButton) {
  load(json::Json::array({announcementJson(40, "spring", "Open", "https://example.test/")}));
  openAnnouncement(*home, Announcements::items().value()[0]).ignore();
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(shown(kNoticeSheetItemActionKey));
  EXPECT_TRUE(find::text("OPEN").exists()) << "its own label, unchanged";
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/40/read"});
  EXPECT_FALSE(Announcements::items().value()[0].unread());
}

TEST_F(NoticesTest, TheBellLookupSearchesTheListThenRefreshesOnce) {
  load(json::Json::array({announcementJson(50, "spring")}));
  std::optional<BellLookup> found;
  findAnnouncementForBell("spring").then([&found](const BellLookup& l) { found = l; }).ignore();
  screen.tester().pump();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->announcement->id(), 50);
  EXPECT_FALSE(found->failed);
  EXPECT_TRUE(fake->requests().empty()) << "found without a refresh";

  // Published meanwhile: the refresh brings it.
  feed.push_back(announcementJson(51, "summer"));
  found.reset();
  findAnnouncementForBell("summer").then([&found](const BellLookup& l) { found = l; }).ignore();
  screen.tester().pump(1s);
  ASSERT_TRUE(found.has_value());
  ASSERT_TRUE(found->announcement.has_value());
  EXPECT_EQ(found->announcement->id(), 51);
  EXPECT_FALSE(found->failed);

  found.reset();
  findAnnouncementForBell("autumn").then([&found](const BellLookup& l) { found = l; }).ignore();
  screen.tester().pump(1s);
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->announcement.has_value());
  EXPECT_FALSE(found->failed);
}

TEST_F(NoticesTest, ASlowRefreshEndsTheLookupAfterFourSecondsAsFailed) {
  load(json::Json::array({announcementJson(50, "spring")}));
  delay = 10s;
  std::optional<BellLookup> found;
  findAnnouncementForBell("summer").then([&found](const BellLookup& l) { found = l; }).ignore();
  screen.tester().pump(3900ms);
  EXPECT_FALSE(found.has_value()) << "still waiting";
  screen.tester().pump(200ms);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->failed);
  EXPECT_FALSE(found->announcement.has_value());
  screen.tester().pump(10s);
}

}  // namespace
}  // namespace korvel::app
