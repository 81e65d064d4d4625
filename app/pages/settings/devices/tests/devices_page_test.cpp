// The devices screen over a scripted backend on virtual time, through the program's fonts
// and shipped texts: the cards of the sessions with their labels and dates, signing one
// device and all others out after a confirmation, failures shown above a kept list, and the
// refresh; the version label and the date text; screenshots in English and Arabic.

#include "app/pages/settings/devices/devices_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/update/version_label.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The account's sessions as the backend lists them, and its answers to the revokes.
class SessionsBackend {
 public:
  // The adapter runs on the screen's executor, so its replies arrive as the tester pumps virtual
  // time. The screen must therefore exist first and outlive this object.
  explicit SessionsBackend(screen_testing::AppScreen& screen) : _fake(http::FakeHttpAdapter::create(screen.tester().executor())) {
    _fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), _fake));
    MyAPI::reset();
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
    MyApiAccountClient::instance().refreshHook = [](CurrencyTest) { return toolkit::async::makeReadyFuture(DataOrFailure<>()); };
  }
  // The endpoint context and the refresh hook are shared by the whole program. Clearing them keeps
  // the next test from reaching a fake that is gone.
  ~SessionsBackend() {
    MyAPI::_http().close(true);
    MyAPI::reset();
    MyApiAccountClient::instance().refreshHook = {};
    ApiEndpoint::setContext({});
  }
  // The handler holds this object's address, so a copy would leave the fake answering from the
  // original.
  SessionsBackend(const SessionsBackend&) = delete;
  SessionsBackend& operator=(const SessionsBackend&) = delete;

  // The three rows differ in form on purpose of coverage: session 1 has a numeric id and a boolean
  // flag, session 7 has both as texts plus an unreadable date, and session 9 lacks the flag,
  // version and dates and has a login method without a label.
  Json sessions = Json::array(
      {Json{{"id", 1}, {"current", true}, {"device_name", "Desk PC"}, {"platform", "windows"}, {"app_version", "3.1.0+77"},
            {"login_method", "password"}, {"created_at", "2026-11-02T09:05:00Z"}, {"last_seen_at", "2026-12-28T18:30:00Z"}},
       Json{{"id", "7"}, {"current", "true"}, {"platform", "androidtv"}, {"app_version", "2.0.1+310"}, {"install", "play"},
            {"ip", "198.51.100.7"}, {"login_method", "Google"}, {"last_seen_at", "not a date"}},
       Json{{"id", 9}, {"device_name", "Old phone"}, {"platform", "ios"}, {"login_method", "sms"}}});
  // While set, replaces the answer to every listing; the listing is still counted.
  std::optional<http::FakeReply> listReply;
  // While set, answers both kinds of revoke and leaves sessions unchanged, which is how a failed
  // revoke is played.
  std::optional<http::FakeReply> revokeReply;
  // Ids in the order of the requests, or "others"; a revoke is noted before its reply is chosen,
  // so refused ones appear too.
  std::vector<std::string> revokes;
  int lists = 0;

 private:
  static http::FakeReply success(const Json& data) { return http::FakeReply::json(200, {{"status", "success"}, {"data", data}}); }

  http::FakeReply answer(const http::FakeRequest& request) {
    const std::string& url = request.url;
    if (url.ends_with("/health")) return http::FakeReply::json(200, {{"status", "success"}});
    if (request.method == "GET" && url.ends_with("/account/sessions")) {
      ++lists;
      return listReply.value_or(success(sessions));
    }
    // Tested before the DELETE branch, which would read "revoke-others" as a session id if it ever
    // saw such a path.
    if (url.ends_with("/account/sessions/revoke-others")) {
      revokes.push_back("others");
      if (revokeReply) return *revokeReply;
      Json kept = Json::array();
      for (const Json& s : sessions) {
        // Only the boolean true counts as current here. Session 7 with the text "true" and session
        // 9 without the flag are both dropped, so 3 listed minus 1 kept gives 2 revoked.
        if (s.value("current", Json(false)) == Json(true)) kept.push_back(s);
      }
      const int count = static_cast<int>(sessions.size() - kept.size());
      sessions = kept;
      // The count goes out as the text "2", so the client has to accept a number sent as a string.
      return success({{"revoked", std::to_string(count)}});
    }
    if (request.method == "DELETE") {
      // The id is what follows the last slash: a path ending in /sessions/9 gives "9".
      const std::string id = url.substr(url.rfind('/') + 1);
      revokes.push_back(id);
      if (revokeReply) return *revokeReply;
      Json kept = Json::array();
      for (const Json& s : sessions) {
        // The list holds ids as numbers and as texts, so a number is turned into text before
        // comparing with the id from the path.
        if (json::Json(s["id"]).is_string() ? s["id"].get<std::string>() != id : std::to_string(s["id"].get<int>()) != id) {
          kept.push_back(s);
        }
      }
      sessions = kept;
      return success(Json::object());
    }
    return http::FakeReply::text(404, "none");
  }

  std::shared_ptr<http::FakeHttpAdapter> _fake;
};

class DevicesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    screen = std::make_unique<screen_testing::AppScreen>(screen_testing::ScreenLook{"en", 1}, ui::Size{420, 1100});
    // Made after the screen, whose executor it uses.
    backend = std::make_unique<SessionsBackend>(*screen);
  }
  void TearDown() override {
    // If SetUp ends early at the font requirement, TearDown still runs and there is no screen to
    // clear.
    if (!screen) return;
    // Takes the page down and lets its remaining tasks finish while the backend is still there to
    // answer them.
    tester().pumpWidget(ui::SizedBox::create({}));
    tester().idle();
    backend.reset();
  }
  ui::WidgetTester& tester() { return screen->tester(); }
  const toolkit::l10n::Localizations& texts() { return *screen->texts(); }
  // The second of virtual time lets the first listing answer, so tests start from the finished
  // cards.
  void open() {
    screen->show(DevicesPage::create({}));
    tester().pump(1s);
  }
  bool shown(const std::string& id) { return find::byKey(key(id)).count() > 0; }
  std::string textOf(const std::string& id) { return tester().widget<ui::Text>(find::byKey(key(id))).props.data; }
  // The same second covers what a press sets off: the dialog opening, or the revoke and the
  // listing that follows it.
  void press(const std::string& id) {
    tester().tap(find::byKey(key(id)));
    tester().pump(1s);
  }

  std::unique_ptr<screen_testing::AppScreen> screen;
  // Declared after screen, so it would also be destroyed before it.
  std::unique_ptr<SessionsBackend> backend;
};

TEST_F(DevicesPageTest, TheCardsShowEachSessionAsTheBackendListsIt) {
  open();
  ASSERT_TRUE(shown("devices-card-1"));
  EXPECT_TRUE(shown("devices-current-1")) << "this device's badge";
  EXPECT_FALSE(shown("devices-disconnect-1")) << "this device is not offered";
  EXPECT_EQ(find::text(texts().tr("devices_current_hint")).count(), 1u);
  EXPECT_EQ(textOf("devices-build-1"), "Windows \u00B7 " + texts().tr("devices_app_version", {{"version", "3.1.0 (77)"}}));

  // Id and "current" as texts: session 7, not current, titled by its platform.
  ASSERT_TRUE(shown("devices-card-7"));
  EXPECT_FALSE(shown("devices-current-7"));
  EXPECT_TRUE(shown("devices-disconnect-7"));
  EXPECT_EQ(find::descendant(find::byKey(key("devices-card-7")), find::text("Android TV")).count(), 1u);
  // Looks for the version alone, because the platform and install labels share this line.
  EXPECT_NE(textOf("devices-build-7").find("2.0.1 (310)"), std::string::npos);
  EXPECT_EQ(textOf("devices-ip-7"), texts().tr("devices_ip", {{"ip", "198.51.100.7"}}));
  EXPECT_FALSE(shown("devices-last-seen-7")) << "not a date";
  EXPECT_EQ(find::text(texts().tr("devices_login_method", {{"method", texts().tr("devices_login_google")}})).count(), 1u);
  EXPECT_EQ(find::text(texts().tr("devices_login_method", {{"method", "sms"}})).count(), 1u) << "as sent";
  EXPECT_TRUE(shown("devices-last-seen-1"));
  EXPECT_TRUE(shown("devices-disconnect-others"));
}

TEST_F(DevicesPageTest, OneDeviceIsSignedOutAfterTheConfirmation) {
  open();
  press("devices-disconnect-9");
  ASSERT_TRUE(shown("devices-disconnect-confirm-9"));
  EXPECT_EQ(find::text(texts().tr("devices_disconnect_confirm_body", {{"device", "Old phone"}})).count(), 1u);
  press("devices-disconnect-confirm-9");
  EXPECT_EQ(backend->revokes, std::vector<std::string>{"9"});
  EXPECT_FALSE(shown("devices-card-9"));
  EXPECT_EQ(textOf("devices-message"), texts().tr("devices_disconnected_message"));
  // One listing comes from opening the page, the other from the load after the revoke.
  EXPECT_EQ(backend->lists, 2) << "listed again";
}

TEST_F(DevicesPageTest, AllOthersAreSignedOutAndTheCountComesFromTheBackend) {
  open();
  press("devices-disconnect-others");
  ASSERT_TRUE(shown("devices-disconnect-others-confirm"));
  // Sessions 7 and 9 are the two counted from the page's own list; the message checked below
  // carries the backend's number.
  EXPECT_EQ(find::text(texts().tr("devices_disconnect_others_confirm_body", {{"count", "2"}})).count(), 1u);
  press("devices-disconnect-others-confirm");
  EXPECT_EQ(backend->revokes, std::vector<std::string>{"others"});
  EXPECT_EQ(textOf("devices-message"), texts().tr("devices_disconnected_others_message", {{"count", "2"}}));
  EXPECT_TRUE(shown("devices-card-1"));
  EXPECT_FALSE(shown("devices-card-7"));
  EXPECT_FALSE(shown("devices-disconnect-others")) << "only this device is left";
}

TEST_F(DevicesPageTest, AFailedRevokeKeepsTheListAndShowsTheServersMessage) {
  open();
  // Set after open, so the cards are there before the revoke is refused.
  backend->revokeReply = http::FakeReply::json(409, {{"status", "error"}, {"message", "Session is busy"}});
  press("devices-disconnect-7");
  press("devices-disconnect-confirm-7");
  EXPECT_EQ(textOf("devices-error"), "Session is busy");
  EXPECT_TRUE(shown("devices-card-7"));
  EXPECT_FALSE(shown("devices-message"));
}

TEST_F(DevicesPageTest, AFailedListingKeepsTheCardsAndTheRefreshClearsTheMessage) {
  open();
  // A successful sign-out comes first, to put up a message that the refresh can clear.
  press("devices-disconnect-9");
  press("devices-disconnect-confirm-9");
  ASSERT_TRUE(shown("devices-message"));
  backend->listReply = http::FakeReply::json(500, {{"status", "error"}, {"message", "Try later"}});
  // Tapped without press, whose second of virtual time would skip the moment between the request
  // and its answer that is checked next.
  tester().tap(find::byKey(key("devices-refresh")));
  tester().pump();
  EXPECT_TRUE(shown("devices-card-1")) << "a filled list stays while it loads";
  EXPECT_FALSE(shown("devices-message"));
  tester().pump(1s);
  EXPECT_EQ(textOf("devices-error"), MyAPI::_getErrorMessage(500)) << "an HTTP error shows its status text";
  EXPECT_TRUE(shown("devices-card-1"));
  EXPECT_EQ(find::text(texts().tr("devices_none")).count(), 0u) << "not while an error is shown";
}

TEST(DevicesPageLabels, VersionsAndDates) {
  // The split is at the first plus and needs text on both sides: "1+2+3" gives "1 (2+3)", while
  // "1.2.3+" and "+45" stay as they are.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"1.2.3+45", "1.2.3 (45)"}, {"2.0.1+310", "2.0.1 (310)"}, {"1.2.3+", "1.2.3+"}, {"+45", "+45"}, {"1.2", "1.2"},
           {"1+2+3", "1 (2+3)"}}) {
    EXPECT_EQ(versionLabel(in), out) << in;
  }
  // The text is in the local zone, so the day and hour may vary by machine. 05:06 UTC on March 4
  // is March 3 or 4 of 2026 in any zone, so month and year can be checked.
  const time::MicroTime at = *time::parseIso8601("2026-03-04T05:06:07Z");
  const std::string en = devicesDateTimeText(at, "en");
  EXPECT_NE(en.find("Mar"), std::string::npos) << en;
  EXPECT_NE(en.find("2026"), std::string::npos) << en;
  EXPECT_NE(en.find(", "), std::string::npos) << en;
  EXPECT_EQ(en.find("AM"), std::string::npos) << "24-hour clock: " << en;
  EXPECT_NE(devicesDateTimeText(at, "de"), en);
}

// The screen as people see it, in every look.
TEST(DevicesPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      screen_testing::AppScreen screen(look, {400, 900});
      SessionsBackend backend(screen);
      screen.show(DevicesPage::create({}));
      screen.tester().pump(1s);
      screen.waitForImages();
      EXPECT_EQ(find::byKey(key("devices-card-1")).count(), 1u);
      screen.screenshot("devices_page");
      screen.expectCleanAssets();
      // The same steps as the fixture's TearDown: the page goes and its tasks finish before
      // backend and then screen are destroyed at the end of the block.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
  }
}

}  // namespace
}  // namespace korvel::app
