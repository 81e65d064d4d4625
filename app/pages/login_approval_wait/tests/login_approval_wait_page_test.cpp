// The login approval wait page on virtual time over a scripted backend: the code or the
// number it shows, the countdown and its end, one poll at a time, sending again, the ends
// and what the page closes with; and how it looks in English and Arabic.

#include "app/pages/login_approval_wait/login_approval_wait_page.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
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

// Also the prefix for matching recorded requests: sent() compares the whole URL, so a request with
// a query string after the route would not be found.
const std::string kBase = "https://api.korvelvpn.test/api";
const std::string kEmail = "tester@korvel.test";

// Two keys made from the same name are equal, so a test can build a new key to find the widget
// that carries it.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// A token in three dot-separated parts whose middle part is the claims as URL-safe base64 without
// padding. The first and last parts are plain letters, so only the claims can be read:
// token("1001") carries client_id "1001", which the approval test reads back as the owner.
std::string token(const std::string& owner) {
  const std::string claims = Json{{"client_id", owner}, {"email", owner + "@mail.test"}}.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(claims.data()), claims.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

// Wraps the data in the envelope of a successful answer; an error reply is built with
// FakeReply::json directly, because it has no data part.
http::FakeReply ok(Json data) { return http::FakeReply::json(200, Json{{"status", "success"}, {"data", std::move(data)}}); }

// The waits in the tests rest on these two times: 120 gives the first countdown of 2:00 and the
// end after two minutes, and 2 puts a poll every two seconds. Changing either means recalculating
// the waits below.
Json started(const std::string& link, const std::string& code, const std::string& match = "") {
  Json data{{"link_id", link}, {"user_code", code}, {"expires_in", 120}, {"interval", 2}};
  // Without a number the field is left out rather than sent empty, and the page then shows the
  // code.
  if (!match.empty()) data["match_code"] = match;
  return data;
}

// The page over a first screen, with the API client on the tester's loop and a scripted
// backend.
class WaitPageWorld {
 public:
  // The hooks take plain pointers to the tester's clock and to the store, both owned by this
  // object. The API therefore depends on this world until the destructor resets it, and two worlds
  // must not overlap, since the API state is shared by the whole process.
  explicit WaitPageWorld(const ScreenLook& look = {"en", 1}) : screen(look) {
    MyAPI::reset();
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(executor(), fake));
    MyAPI::hooks().clock = &screen.tester().clock();
    MyAPI::hooks().session = &store;
  }
  // The page is taken off the tree first and the loop run, so that whatever leaving the page
  // starts still finds the client, the fake backend and the store. The shared state is reset after
  // that, while the members it points to still exist.
  ~WaitPageWorld() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  toolkit::async::VirtualExecutor& executor() { return screen.tester().executor(); }
  ui::WidgetTester& tester() { return screen.tester(); }

  // A first screen is needed because the page is pushed from the context of an element already in
  // a navigator. The returned future becomes ready when the page closes, so a test that checks the
  // result has to keep it.
  toolkit::async::Future<std::optional<bool>> open() {
    screen.show(ui::ColoredBox::create({.key = key("first"), .child = ui::SizedBox::expand()}));
    auto closed = openLoginApprovalWait(tester().element(find::byKey(key("first"))), kEmail);
    settle();
    return closed;
  }
  // A frame, the replies that are due, and the page transition to its end. (The countdown
  // redraws every second, so the page never settles by itself.)
  void settle() {
    tester().pump();
    tester().idle();
    // These 500 ms are virtual time like all other, so they count towards the intervals and delays
    // of the page as well.
    tester().pump(500ms);
    tester().idle();
    tester().pump();
  }
  // Lets virtual time pass, a frame at a time.
  void wait(time::Duration d) {
    // Whole steps are run, so a duration between two steps is rounded up: 250 ms takes three steps
    // and lasts 300 ms. Zero runs no step and draws no frame. One big jump would draw a single
    // frame for many timer ticks.
    const time::Duration step = 100ms;
    for (time::Duration passed{}; passed < d; passed += step) tester().pump(step);
  }
  // The page puts a key with the state's name on the view of that state, so the presence of the
  // key tells which state is shown.
  bool stage(const std::string& name) { return find::byKey(key("login-approval-" + name)).exists(); }
  // The element with the key shows the text, itself or below it.
  bool shows(const std::string& k, const std::string& text) {
    // The descendant search covers what lies below the keyed element; a keyed element that is
    // itself the text needs the second check.
    if (find::descendant(find::byKey(key(k)), find::text(text)).exists()) return true;
    const ui::Text* own = dynamic_cast<const ui::Text*>(tester().element(find::byKey(key(k))).widget().get());
    return own != nullptr && own->props.data == text;
  }
  // The bodies sent to a route, in order.
  std::vector<Json> sent(const std::string& route) {
    // Callers take back() or at(0) of the result, so they rely on at least one request having been
    // sent to the route.
    std::vector<Json> bodies;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url == kBase + route) bodies.push_back(Json::parse(r.body));
    }
    return bodies;
  }
  // Expected texts come from the same translations as the screen under test, so the checks do not
  // depend on the wording.
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen.texts()->tr(k, args); }
  // Counts requests as they are sent, so a poll still waiting for its reply is included; the
  // overlap test depends on that.
  std::size_t polls() { return fake->requestCount("POST", kBase + "/device-link/poll"); }
  std::size_t starts() { return fake->requestCount("POST", kBase + "/login-approval/start"); }

  // The order of the members matters: the fake adapter, the storage and the files are built from
  // the screen's executor and clock, and the store from the storage and the files. Destruction
  // runs the other way, so the screen goes last.
  AppScreen screen;
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor());
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor());
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(screen.tester().clock());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
};

class LoginApprovalWaitPageTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
};

// Follows one link through its whole life: 2:00 at the start, 1:59 after one second, the first
// poll after two, and the expired view once 120 seconds are over. The backend keeps answering
// "pending", so the end comes from the page's own countdown.
TEST_F(LoginApprovalWaitPageTest, TheNumberCountsDownAndTheWaitExpiresAfterItsTime) {
  WaitPageWorld w;
  w.fake->on("POST", kBase + "/login-approval/start", ok(started("L1", "ABCD-EFGH", "47")));
  w.fake->on("POST", kBase + "/device-link/poll", ok({{"status", "pending"}}));
  w.open();
  ASSERT_TRUE(w.stage("waiting"));
  EXPECT_TRUE(find::byKey(key("login-approval-match-code")).exists());
  EXPECT_FALSE(find::byKey(key("login-approval-code")).exists()) << "the number replaces the code";
  EXPECT_TRUE(w.shows("login-approval-lead", w.tr("login_approval_match_wait_text", {{"email", kEmail}})));
  EXPECT_TRUE(w.shows("login-approval-countdown", w.tr("login_approval_expires_in", {{"time", "2:00"}})));
  const Json sent = w.sent("/login-approval/start").back();
  EXPECT_EQ(sent["email"], kEmail);
  EXPECT_EQ(sent["device_secret"].get<std::string>().size(), 43u);
  EXPECT_EQ(sent["number_match"], true);

  w.wait(1s);
  EXPECT_TRUE(w.shows("login-approval-countdown", w.tr("login_approval_expires_in", {{"time", "1:59"}})));
  EXPECT_EQ(w.polls(), 0u) << "the first poll comes one interval after the code";
  w.wait(1s);
  EXPECT_EQ(w.polls(), 1u);

  // With the two seconds already waited this makes 119, one short of the link's 120.
  w.wait(117s);
  EXPECT_TRUE(w.stage("waiting")) << "still waiting at 119 s";
  w.wait(1s);
  ASSERT_TRUE(w.stage("expired"));
  // Taken after the end as the baseline; the ten seconds that follow would hold five polls if the
  // timer still ran.
  const std::size_t polled = w.polls();
  w.wait(10s);
  EXPECT_EQ(w.polls(), polled) << "no polling after the end";
}

TEST_F(LoginApprovalWaitPageTest, APollSlowerThanTheIntervalIsNeverOverlapped) {
  WaitPageWorld w;
  w.fake->on("POST", kBase + "/login-approval/start", ok(started("L1", "ABCD-EFGH")));
  // The first poll leaves at 2 s and is answered at 7 s. The ticks at 4 s and 6 s fall into that
  // gap and must send nothing, so the count is still 1 after 6 s and reaches 2 at the next tick,
  // after 8 s.
  w.fake->on("POST", kBase + "/device-link/poll", ok({{"status", "pending"}}).after(5s));
  w.open();
  ASSERT_TRUE(w.stage("waiting"));
  EXPECT_TRUE(find::byKey(key("login-approval-code")).exists());
  w.wait(2s);
  EXPECT_EQ(w.polls(), 1u);
  w.wait(4s);
  EXPECT_EQ(w.polls(), 1u) << "ticks while a poll runs do nothing";
  w.wait(2s);
  EXPECT_EQ(w.polls(), 2u);
}

TEST_F(LoginApprovalWaitPageTest, AnApprovalSignsInAndClosesWithTrueAfterAMoment) {
  WaitPageWorld w;
  w.fake->on("POST", kBase + "/login-approval/start", ok(started("L1", "ABCD-EFGH", "47")));
  w.fake->on("POST", kBase + "/device-link/poll",
             ok({{"status", "approved"}, {"access_token", token("1001")}, {"refresh_token", "rt-9"}}));
  auto closed = w.open();
  w.wait(2s);
  ASSERT_TRUE(w.stage("approved"));
  // Reads the owner out of the stored token, which shows that the poll's token was adopted and not
  // merely that the view changed.
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), "1001");
  w.wait(300ms);
  EXPECT_FALSE(closed.isReady()) << "the success view stays for a moment";
  // Together with the 300 ms before and the 500 ms inside settle() this makes a full second, which
  // covers the 900 ms delay before the page closes.
  w.wait(200ms);
  w.settle();
  ASSERT_TRUE(closed.isReady());
  EXPECT_EQ(closed.value(), true);
  EXPECT_TRUE(MyAPI::accessToken) << "leaving after the approval keeps the session";
}

TEST_F(LoginApprovalWaitPageTest, SendingAgainStartsANewLinkAndTheOldReplyIsIgnored) {
  WaitPageWorld w;
  // The first start and the first poll are scripted for a single request each, so the replies set
  // further down serve the second attempt.
  w.fake->once("POST", kBase + "/login-approval/start", ok(started("L1", "ABCD-EFGH")));
  w.fake->once("POST", kBase + "/device-link/poll", ok({{"status", "expired"}}));
  w.open();
  w.wait(2s);
  ASSERT_TRUE(w.stage("expired"));
  const std::string firstSecret = w.sent("/login-approval/start").at(0)["device_secret"];

  // The new link's first poll is slow; an approval for the old one would come too late.
  w.fake->on("POST", kBase + "/login-approval/start", ok(started("L2", "WXYZ-2345")));
  w.fake->on("POST", kBase + "/device-link/poll", ok({{"status", "pending"}}));
  // In the expired state the secondary button is the one that sends again; in the failed state
  // that is the primary one, as the table of ends below shows.
  w.tester().tap(find::byKey(key("login-approval-secondary")));
  w.settle();
  ASSERT_TRUE(w.stage("waiting"));
  EXPECT_TRUE(w.shows("login-approval-code", "WXYZ-2345"));
  EXPECT_EQ(w.starts(), 2u);
  EXPECT_NE(w.sent("/login-approval/start").back()["device_secret"], firstSecret) << "a new secret per start";
  // One interval after the second start, the poll must carry the new link; an old timer still
  // running would show up here as L1.
  w.wait(2s);
  EXPECT_EQ(w.sent("/device-link/poll").back()["link_id"], "L2");
}

TEST_F(LoginApprovalWaitPageTest, TheBackArrowChoosesThePasswordAndCancelsTheAttempt) {
  WaitPageWorld w;
  w.fake->on("POST", kBase + "/login-approval/start", ok(started("L1", "ABCD-EFGH")));
  w.fake->on("POST", kBase + "/device-link/poll", ok({{"status", "pending"}}));
  auto closed = w.open();
  ASSERT_TRUE(w.stage("waiting"));
  w.tester().tap(find::byKey(key("login-approval-password")));
  w.settle();
  ASSERT_TRUE(closed.isReady());
  EXPECT_EQ(closed.value(), false);
  // The count is taken after the page has closed, and the six seconds that follow are three
  // intervals in which a surviving timer would poll.
  const std::size_t polled = w.polls();
  w.wait(6s);
  EXPECT_EQ(w.polls(), polled) << "the page and its polls are gone";
}

// One way the wait can end, with the view and the two buttons expected there. pollStatus is empty
// where the start itself fails, as no poll is due then.
struct EndCase {
  const char* name;
  http::FakeReply startReply;
  std::optional<std::string> pollStatus;
  const char* stage;
  const char* primary;
  const char* secondary;
  // GoogleTest finds this function by argument lookup and prints the case's name in messages;
  // otherwise it would fall back to dumping the bytes of the struct.
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class LoginApprovalEndTest : public LoginApprovalWaitPageTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LoginApprovalEndTest, EachEndOffersItsWayOn) {
  WaitPageWorld w;
  w.fake->on("POST", kBase + "/login-approval/start", GetParam().startReply);
  if (GetParam().pollStatus) w.fake->on("POST", kBase + "/device-link/poll", ok({{"status", *GetParam().pollStatus}}));
  w.open();
  // One interval brings the first poll and its final status. The cases with a failed start have
  // already reached their view and just stay there.
  w.wait(2s);
  ASSERT_TRUE(w.stage(GetParam().stage));
  EXPECT_TRUE(w.shows("login-approval-primary", w.tr(GetParam().primary)));
  EXPECT_TRUE(w.shows("login-approval-secondary", w.tr(GetParam().secondary)));
}

// StartMalformed is answered with status 200, but its link_id is a number and the two times are
// absent, so it must end in the same view as a refused start. The last argument names each case;
// GoogleTest wants unique names of letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Ends, LoginApprovalEndTest,
    ::testing::Values(EndCase{"Denied", ok(started("L", "ABCD-EFGH")), "denied", "denied", "login_approval_change_password", "login_approval_back"},
                      EndCase{"Expired", ok(started("L", "ABCD-EFGH")), "expired", "expired", "login_approval_with_password", "login_approval_send_again"},
                      EndCase{"StartRefused", http::FakeReply::json(404, Json{{"status", "error"}}), std::nullopt, "failed",
                              "login_approval_send_again", "login_approval_with_password"},
                      EndCase{"StartMalformed", ok({{"link_id", 7}, {"user_code", "ABCD-EFGH"}}), std::nullopt, "failed",
                              "login_approval_send_again", "login_approval_with_password"}),
    [](const auto& info) { return std::string(info.param.name); });

// The formatter is static and needs no page or fonts, so this is a plain test without the fixture.
// 65 splits into 1 minute and 5 seconds, and the 5 is padded to "05".
TEST(LoginApprovalClockTest, TheCountdownReadsMinutesAndTwoDigitSeconds) {
  EXPECT_EQ(LoginApprovalWaitPage::clock(120), "2:00");
  EXPECT_EQ(LoginApprovalWaitPage::clock(65), "1:05");
  EXPECT_EQ(LoginApprovalWaitPage::clock(9), "0:09");
  EXPECT_EQ(LoginApprovalWaitPage::clock(-3), "0:00");
}

// The screens as people see them, in every look.
TEST_F(LoginApprovalWaitPageTest, Screenshots) {
  // An empty poll stands for a link nobody has answered yet; it is sent as "pending" below.
  struct Shot {
    const char* name;
    Json start;
    std::optional<std::string> poll;
  };
  const std::vector<Shot> shots = {
      {"login_approval_wait_number", started("L", "ABCD-EFGH", "47"), std::nullopt},
      {"login_approval_wait_code", started("L", "ABCD-EFGH"), std::nullopt},
      {"login_approval_wait_denied", started("L", "ABCD-EFGH"), "denied"},
      {"login_approval_wait_expired", started("L", "ABCD-EFGH"), "expired"},
      {"login_approval_wait_approved", started("L", "ABCD-EFGH"), "approved"},
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    for (const Shot& shot : shots) {
      // Each picture gets its own world, destroyed at the end of the turn, so neither tokens nor
      // scripted replies carry over to the next one.
      WaitPageWorld w(look);
      w.fake->on("POST", kBase + "/login-approval/start", ok(shot.start));
      Json poll{{"status", shot.poll.value_or("pending")}};
      // An approval has to bring a token to sign in with. Comparing the empty optional with a text
      // is simply false, so the waiting pictures skip this.
      if (shot.poll == "approved") poll["access_token"] = token("1001");
      w.fake->on("POST", kBase + "/device-link/poll", ok(poll));
      w.open();
      // Waiting views are taken straight after opening, with the countdown near its start. The
      // others need the first poll, and the approved view is caught before the page closes itself.
      w.wait(shot.poll ? 2s : 0s);
      w.tester().pump();
      w.screen.waitForImages();
      w.screen.screenshot(shot.name);
      w.screen.expectCleanAssets();
    }
    WaitPageWorld failed(look);
    // The failed view comes from the start request, so no poll is scripted and no waiting is
    // needed after opening.
    failed.fake->on("POST", kBase + "/login-approval/start", http::FakeReply::json(500, Json::object()));
    failed.open();
    failed.screen.waitForImages();
    failed.screen.screenshot("login_approval_wait_failed");
    failed.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
