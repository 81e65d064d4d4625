// The device link page on virtual time over a scripted backend: which view shows for the
// link, number matching, the decisions and their ends, what it closes with and that closing
// clears the pending code; and how it looks in English and Arabic.

#include "app/pages/device_link/device_link_page.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "app/services/account/device_links.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using namespace std::chrono_literals;

const std::string kBase = "https://api.korvelvpn.test/api";
const std::string kCode = "ABCD-EFGH";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

http::FakeReply ok(Json data) { return http::FakeReply::json(200, Json{{"status", "success"}, {"data", std::move(data)}}); }
http::FakeReply refused(int status, const std::string& code) {
  return http::FakeReply::json(status, Json{{"status", "error"}, {"message", "refused"}, {"error_code", code}});
}

Json loginLink(Json options = Json::array({"12", "47", "83"})) {
  return Json{{"kind", "login"},       {"status", "pending"},         {"device_name", "Laptop"},
              {"platform", "windows"}, {"app_version", "1.4.0"},       {"install", "setup"},
              {"ip", "198.51.100.23"}, {"city", "Amsterdam"},          {"country", "Netherlands"},
              {"created_at", "2001-09-09T01:40:00Z"}, {"match_options", options},
              {"match_required", true}};
}
Json deviceLink() {
  return Json{{"kind", "device"}, {"status", "pending"}, {"device_name", "Living room TV"}, {"platform", "androidtv"},
              {"ip", "203.0.113.5"}, {"country", "Germany"}, {"created_at", "2001-09-09T01:40:00Z"}};
}

class LinkPageWorld {
 public:
  explicit LinkPageWorld(const ScreenLook& look = {"en", 1}) : screen(look) {
    MyAPI::reset();
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(screen.tester().executor(), fake));
    MyAPI::hooks().clock = &screen.tester().clock();
    // The API client's texts are the app's, as the program wires them.
    MyAPI::hooks().translate = [texts = screen.texts()](std::string_view k) { return texts->tr(k); };
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    DeviceLinks::instance().reset();
    DeviceLinks::instance().setClock(&screen.tester().clock());
    MyAPI::_adoptTokens("signed-in-token", std::nullopt);
  }
  ~LinkPageWorld() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
    DeviceLinks::instance().reset();
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  ui::WidgetTester& tester() { return screen.tester(); }
  toolkit::async::Future<std::any> open(const std::string& code = kCode) {
    screen.show(ui::ColoredBox::create({.key = key("first"), .child = ui::SizedBox::expand()}));
    auto closed = MyNavigator::pushToRight(tester().element(find::byKey(key("first"))), DeviceLinkPage::kRouteName,
                                           DeviceLinkPage::create({.code = code}));
    tester().pumpAndSettle();
    return closed;
  }
  void tap(const std::string& k) {
    tester().tap(find::byKey(key(k)));
    tester().pumpAndSettle();
  }
  bool has(const std::string& k) { return find::byKey(key(k)).exists(); }
  // The element with the key shows the text, itself or below it.
  bool shows(const std::string& k, const std::string& text) {
    if (find::descendant(find::byKey(key(k)), find::text(text)).exists()) return true;
    if (!has(k)) return false;
    const ui::Text* own = dynamic_cast<const ui::Text*>(tester().element(find::byKey(key(k))).widget().get());
    return own != nullptr && own->props.data == text;
  }
  std::string tr(const std::string& k) { return screen.texts()->tr(k); }
  std::optional<std::string> pending() {
    auto f = DeviceLinks::instance().pendingCode();
    tester().idle();
    return f.value();
  }
  void setPending() {
    DeviceLinks::instance().setPendingCode(kCode).ignore();
    tester().idle();
  }
  Json lastBody(const std::string& route) {
    for (auto it = fake->requests().rbegin(); it != fake->requests().rend(); ++it) {
      if (it->url == kBase + route) return Json::parse(it->body);
    }
    return Json();
  }

  AppScreen screen;
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
};

class DeviceLinkPageTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
};

TEST_F(DeviceLinkPageTest, SignedOutItOffersTheSignInWithoutAskingTheBackend) {
  LinkPageWorld w;
  MyAPI::_clearTokensForAccountChange();
  w.setPending();
  auto closed = w.open();
  EXPECT_TRUE(w.has("device-link-sign-in-hint"));
  EXPECT_TRUE(w.fake->requests().empty());
  w.tap("device-link-dismiss-signin");
  ASSERT_TRUE(closed.isReady());
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), false);
  EXPECT_FALSE(w.pending()) << "closing clears the pending code";
}

TEST_F(DeviceLinkPageTest, ALoginWithSeveralNumbersShowsThePickerAndNoCode) {
  LinkPageWorld w;
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(loginLink()));
  w.open();
  ASSERT_TRUE(w.has("device-link-match"));
  EXPECT_TRUE(w.has("device-link-match-47"));
  EXPECT_FALSE(w.has("device-link-code"));
  EXPECT_FALSE(w.has("device-link-approve"));
  EXPECT_TRUE(w.shows("device-link-title", w.tr("login_approval_confirm_title")));
  EXPECT_TRUE(w.shows("device-link-platform", "Windows · 1.4.0 · Installer"));
  EXPECT_TRUE(w.shows("device-link-city", "Amsterdam, Netherlands"));
  EXPECT_TRUE(w.shows("device-link-deny", w.tr("login_approval_confirm_deny")));
}

TEST_F(DeviceLinkPageTest, ALoginWithOneNumberShowsTheCodeAndTheApproveButton) {
  LinkPageWorld w;
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(loginLink(Json::array({"47"}))));
  w.open();
  EXPECT_FALSE(w.has("device-link-match"));
  EXPECT_TRUE(w.shows("device-link-code", kCode));
  EXPECT_TRUE(w.shows("device-link-approve", w.tr("login_approval_confirm_approve")));
}

TEST_F(DeviceLinkPageTest, TheRightNumberApprovesAndClosingAnswersTrue) {
  LinkPageWorld w;
  w.setPending();
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(loginLink()));
  w.fake->on("POST", kBase + "/device-link/approve", ok(Json::object()));
  auto closed = w.open();
  w.tap("device-link-match-47");
  EXPECT_EQ(w.lastBody("/device-link/approve"), (Json{{"deny", false}, {"match_code", "47"}, {"code", kCode}}));
  EXPECT_TRUE(w.shows("device-link-outcome-title", w.tr("device_link_approved_title")));
  EXPECT_FALSE(w.pending()) << "an accepted decision clears the code at once";
  w.tap("device-link-done");
  ASSERT_TRUE(closed.isReady());
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), true);
}

TEST_F(DeviceLinkPageTest, AWrongNumberEndsInTheMismatchOutcome) {
  LinkPageWorld w;
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(loginLink()));
  w.fake->on("POST", kBase + "/device-link/approve", refused(400, "match_mismatch"));
  w.open();
  w.tap("device-link-match-12");
  EXPECT_TRUE(w.shows("device-link-outcome-title", w.tr("login_approval_match_denied_title")));
  EXPECT_TRUE(w.has("device-link-change-password"));
}

struct DenyCase {
  const char* name;
  Json link;
  const char* title;
  bool changePassword;
  friend void PrintTo(const DenyCase& c, std::ostream* os) { *os << c.name; }
};

class DeviceLinkDenyTest : public DeviceLinkPageTest, public ::testing::WithParamInterface<DenyCase> {};

TEST_P(DeviceLinkDenyTest, DenyingEndsWithTheKindsTexts) {
  LinkPageWorld w;
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(GetParam().link));
  w.fake->on("POST", kBase + "/device-link/approve", ok(Json::object()));
  w.open();
  w.tap("device-link-deny");
  EXPECT_EQ(w.lastBody("/device-link/approve"), (Json{{"deny", true}, {"code", kCode}}));
  EXPECT_TRUE(w.shows("device-link-outcome-title", w.tr(GetParam().title)));
  EXPECT_EQ(w.has("device-link-change-password"), GetParam().changePassword);
  EXPECT_TRUE(w.has("device-link-done"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceLinkDenyTest,
                         ::testing::Values(DenyCase{"Login", loginLink(Json::array({"47"})), "login_approval_blocked_title", true},
                                           DenyCase{"Device", deviceLink(), "device_link_denied_title", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLinkPageTest, ARefusedDecisionKeepsTheButtonsAndShowsWhy) {
  LinkPageWorld w;
  w.setPending();
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(deviceLink()));
  w.fake->on("POST", kBase + "/device-link/approve", refused(400, "same_device"));
  w.open();
  w.tap("device-link-approve");
  EXPECT_TRUE(w.shows("device-link-action-error", w.tr("login_approval_error_same_device")));
  EXPECT_TRUE(w.has("device-link-approve")) << "the buttons come back";
  EXPECT_EQ(w.pending(), kCode) << "the code stays";
}

struct ErrorCase {
  const char* name;
  http::FakeReply reply;
  const char* text;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class DeviceLinkErrorTest : public DeviceLinkPageTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DeviceLinkErrorTest, AnUnreadableLinkShowsTheErrorView) {
  LinkPageWorld w;
  w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", GetParam().reply);
  w.open();
  EXPECT_TRUE(w.shows("device-link-error", w.tr(GetParam().text)));
  EXPECT_TRUE(w.has("device-link-close"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DeviceLinkErrorTest,
    ::testing::Values(ErrorCase{"Used", refused(409, "link_used"), "device_link_error_used"},
                      ErrorCase{"Unknown", refused(404, "link_not_found"), "device_link_error_not_found"},
                      ErrorCase{"Malformed", refused(422, "bad_code"), "device_link_error_bad_code"},
                      ErrorCase{"NoLongerPending", ok({{"kind", "login"}, {"status", "approved"}}), "device_link_error_used"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLinkPageTest, TheRequestTimeReadsTodayYesterdayOrItsDate) {
  LinkPageWorld w;
  const auto texts = w.screen.texts();
  const time::UtcOffsetAt utc = [](time::WallTime) { return std::chrono::seconds(0); };
  const time::WallTime now = *time::parseRfc3339("2026-03-08T10:00:00Z");
  EXPECT_EQ(DeviceLinkPage::when(*time::parseRfc3339("2026-03-08T09:07:00Z"), now, utc, *texts),
            texts->tr("login_approval_today", {{"time", "09:07"}}));
  EXPECT_EQ(DeviceLinkPage::when(*time::parseRfc3339("2026-03-07T23:50:00Z"), now, utc, *texts),
            texts->tr("login_approval_yesterday", {{"time", "23:50"}}));
  EXPECT_EQ(DeviceLinkPage::when(*time::parseRfc3339("2026-03-05T09:07:00Z"), now, utc, *texts), "05.03, 09:07");
  const time::UtcOffsetAt east = [](time::WallTime) { return std::chrono::seconds(3 * 3600); };
  EXPECT_EQ(DeviceLinkPage::when(*time::parseRfc3339("2026-03-07T22:30:00Z"), now, east, *texts),
            texts->tr("login_approval_today", {{"time", "01:30"}}))
      << "days are counted in local time";
}

// The screens as people see them, in every look.
TEST_F(DeviceLinkPageTest, Screenshots) {
  struct Shot {
    const char* name;
    std::optional<Json> link;  // none: signed out
    std::optional<std::string> tap;
    std::optional<http::FakeReply> decision;
  };
  const std::vector<Shot> shots = {
      {"device_link_login_number", loginLink(), std::nullopt, std::nullopt},
      {"device_link_login_code", loginLink(Json::array({"47"})), std::nullopt, std::nullopt},
      {"device_link_device", deviceLink(), std::nullopt, std::nullopt},
      {"device_link_mismatch", loginLink(), "device-link-match-12", refused(400, "match_mismatch")},
      {"device_link_approved", loginLink(), "device-link-match-47", ok(Json::object())},
      {"device_link_same_device", deviceLink(), "device-link-approve", refused(400, "same_device")},
      {"device_link_used", Json{{"kind", "login"}, {"status", "approved"}}, std::nullopt, std::nullopt},
      {"device_link_signed_out", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    for (const Shot& shot : shots) {
      LinkPageWorld w(look);
      if (!shot.link) MyAPI::_clearTokensForAccountChange();
      if (shot.link) w.fake->on("GET", kBase + "/device-link/info?code=ABCD-EFGH", ok(*shot.link));
      if (shot.decision) w.fake->on("POST", kBase + "/device-link/approve", *shot.decision);
      w.open();
      if (shot.tap) w.tap(*shot.tap);
      w.screen.waitForImages();
      w.screen.screenshot(shot.name);
      w.screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
