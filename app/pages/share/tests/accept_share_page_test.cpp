// The accept-share page over a scripted backend on virtual time, through the program's fonts
// and shipped texts: nothing is claimed before the user presses accept; the preview shows the
// owner's letter, the title of the scope, six services at most with four protocols each; a
// failed claim keeps the preview and the pending token; a claim closes the page 900 ms after
// the success note with true; dismissing from every state clears the token and records the
// state; signing in from the page fetches the preview. Screenshots in English and Arabic.

#include "app/pages/share/accept_share_page.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/links/share_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "lib/json/json.h"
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

// Drives the page from outside: the fixture builds a screen, puts a scripted backend behind the
// API client, stores this token as pending and pushes the page as a route. Tests then set the
// backend's answers, tap widgets by key and pump virtual time. They judge the outcome by the
// requests received, the texts and keys on screen, the logged events, the pending token and the
// value the route returns. The screen look test skips the fixture and shows the page directly,
// once per look.
const std::string kToken = "inv-7-kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The search for the path starts three characters past "://", so the slashes of the scheme are not
// taken for it. The query is cut off so that suffix checks work, and a URL without a path gives
// "/".
std::string pathOf(const std::string& url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return "/";
  const auto query = url.find('?', slash);
  return url.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
}

Json service(const std::string& id, const std::string& location, Json protocols = Json::array()) {
  return {{"id", id}, {"location", location}, {"protocols", std::move(protocols)}};
}

// The invitation's side of the backend: a preview and a claim, each answered as set.
class InviteBackend {
 public:
  // The handler captures `this`, so the object must stay at its address; that is why copying is
  // deleted and the fixture builds it with emplace(). The endpoint context and the API client are
  // shared by the whole process, which is why the destructor resets both.
  explicit InviteBackend(toolkit::async::Executor& executor) : _fake(http::FakeHttpAdapter::create(executor)) {
    _fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(executor, _fake));
    MyAPI::reset();
  }
  ~InviteBackend() {
    MyAPI::_http().close(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  InviteBackend(const InviteBackend&) = delete;
  InviteBackend& operator=(const InviteBackend&) = delete;

  // Hands the tokens straight to the client, since the handler below has no answer for a sign-in
  // request.
  void signIn() { MyAPI::_adoptTokens(app::testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1")); }

  // Matches by the end of the path, so the host and any base path in front do not matter.
  std::size_t calls(const std::string& suffix) const {
    std::size_t n = 0;
    for (const http::FakeRequest& r : _fake->requests()) n += pathOf(r.url).ends_with(suffix) ? 1 : 0;
    return n;
  }

  // The answers are read when a request arrives, so a test can change one between two steps. The
  // preview has to be set before the page opens, which is what open()'s `prepare` is for.
  Json preview = {{"scope", "service"},
                  {"owner_email_masked", "a***@example.test"},
                  {"services", Json::array({service("42", "Amsterdam, NL", {"korvel-draxo", "wireguard"})})}};
  int previewStatus = 200;
  int claimStatus = 200;
  Json claimBody = {{"share_id", 91}, {"scope", "service"}, {"service_ids", {"42"}}};

 private:
  http::FakeReply answer(const http::FakeRequest& request) {
    const std::string path = pathOf(request.url);
    if (path.ends_with("/health")) return http::FakeReply::json(200, Json{{"status", "ok"}});
    if (path.ends_with("/shares/preview")) {
      if (previewStatus != 200) return http::FakeReply::json(previewStatus, Json{{"status", "error"}});
      return http::FakeReply::json(200, Json{{"status", "success"}, {"data", preview}});
    }
    if (path.ends_with("/shares/claim")) {
      // Any status but 200 carries the code "share_limit", so the refusal test can expect the text
      // for that code.
      if (claimStatus != 200) return http::FakeReply::json(claimStatus, Json{{"status", "error"}, {"error_code", "share_limit"}});
      return http::FakeReply::json(200, Json{{"status", "success"}, {"data", claimBody}});
    }
    // Requests the script does not know get a 404 instead of hanging.
    return http::FakeReply::text(404, "none");
  }

  std::shared_ptr<http::FakeHttpAdapter> _fake;
};

class AcceptSharePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    ShareLinks::instance().reset();
  }
  void TearDown() override {
    // Comes before the early return because the hook is global and would otherwise reach the next
    // test.
    ApprovalScreenLinks::instance().signInPage = nullptr;
    // GoogleTest calls TearDown even when SetUp ended early, and then open() has never made a
    // screen.
    if (!screen) return;
    // Takes the page off the screen and lets leftover work finish while the backend still exists;
    // the backend goes next, and the screen whose executor it uses goes last.
    tester().pumpWidget(ui::SizedBox::create({}));
    tester().idle();
    backend.reset();
    ShareLinks::instance().reset();
  }

  ui::WidgetTester& tester() { return screen->tester(); }
  const toolkit::l10n::Localizations& texts() { return *screen->texts(); }

  // The screen with the token pending, the way the root opens the page; `prepare` sets the
  // backend's answers before the page asks.
  void open(bool signedIn = true, const std::function<void(InviteBackend&)>& prepare = {}) {
    screen = std::make_unique<screen_testing::AppScreen>(screen_testing::ScreenLook{"en", 1}, ui::Size{400, 900});
    // Sharing the tester's executor makes the replies arrive on virtual time, so pumping delivers
    // them.
    backend.emplace(tester().executor());
    if (prepare) prepare(*backend);
    if (signedIn) backend->signIn();
    screen->show(ui::SizedBox::create({.key = key("home")}));
    tester().pump();
    settle(ShareLinks::instance().setPendingToken(kToken));
    // Pushed from the home widget so that there is a route to return to; `result` completes when
    // the page is popped.
    result = MyNavigator::pushToRight<bool>(*tester().elements(find::byKey(key("home"))).front(), AcceptSharePage::kRouteName,
                                            AcceptSharePage::create({.token = kToken}));
    // Enough virtual time for the route to arrive and the preview to be answered, as the tests
    // look for it right after open().
    tester().pump(1s);
  }
  template <class T>
  void settle(toolkit::async::Future<T> f) {
    // Waits at most 50 steps of 100 ms, so 5 s of virtual time, and then fails rather than loop
    // forever.
    for (int i = 0; i < 50 && !f.isReady(); ++i) tester().pump(100ms);
    ASSERT_TRUE(f.isReady());
  }
  bool shown(const std::string& id) { return find::byKey(key(id)).count() > 0; }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }
  void press(const std::string& id) {
    tester().tap(find::byKey(key(id)));
    // This step also lets the request sent by the tap be answered, so callers can check the
    // outcome at once.
    tester().pump(100ms);
  }
  std::optional<std::string> pendingToken() {
    toolkit::async::Future<std::optional<std::string>> read = ShareLinks::instance().pendingToken();
    settle(read);
    return read.value();
  }
  // The debug lines of the user-action events of this name ("name key=value ...").
  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> out;
    for (const log::Line& line : screen->logs().lines()) {
      // The space after the name keeps out events whose longer names merely begin with it.
      if (line.text == name || line.text.starts_with(name + " ")) out.push_back(line.text);
    }
    return out;
  }

  // Declared before the backend so that it is destroyed after it.
  std::unique_ptr<screen_testing::AppScreen> screen;
  std::optional<InviteBackend> backend;
  toolkit::async::Future<std::optional<bool>> result;
};

TEST_F(AcceptSharePageTest, ThePreviewShowsWhatIsSharedAndNothingIsClaimedBeforeThePress) {
  open();
  ASSERT_TRUE(shown("accept-title"));
  EXPECT_TRUE(showsText(texts().tr("accept_title", {{"owner", "a***@example.test"}})));
  EXPECT_FALSE(shown("accept-scope-account")) << "one service: no account line";
  EXPECT_TRUE(showsText("Amsterdam, NL"));
  EXPECT_TRUE(showsText("korvel-draxo \u00B7 wireguard"));
  EXPECT_EQ(backend->calls("/shares/preview"), 1u);
  // Leaves time for a claim that started by itself to show up before the count is checked.
  tester().pump(5s);
  EXPECT_EQ(backend->calls("/shares/claim"), 0u) << "only the user's press claims";
  EXPECT_EQ(pendingToken(), kToken);

  // Read before the press, so the comparison at the end shows that the claim asked for a refresh
  // of the services.
  const std::int64_t refreshes = ActiveServicesCacheService::instance().refreshRequests().value();
  press("accept-button");
  EXPECT_EQ(backend->calls("/shares/claim"), 1u);
  ASSERT_TRUE(shown("accept-success"));
  EXPECT_FALSE(shown("accept-button"));
  // With the 100 ms inside press() this makes 800 ms, still short of 900; the next second takes it
  // to 1800 ms, past the closing.
  tester().pump(700ms);
  EXPECT_FALSE(result.isReady()) << "the success note stays 900 ms";
  tester().pump(1s);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(events("share_invite_accepted"), std::vector<std::string>{"share_invite_accepted share_id=91 scope=service services=1"});
  EXPECT_GT(ActiveServicesCacheService::instance().refreshRequests().value(), refreshes);
  EXPECT_EQ(pendingToken(), std::nullopt);
  EXPECT_EQ(result.value(), std::optional<bool>(true));
}

TEST_F(AcceptSharePageTest, ARefusedClaimKeepsThePreviewAndTheToken) {
  open();
  // Set after open(), so the preview has already loaded normally and just the claim is refused.
  backend->claimStatus = 409;
  press("accept-button");
  ASSERT_TRUE(shown("accept-claim-error"));
  EXPECT_TRUE(showsText(MyAPI::tr("accept_limit"))) << "the API client's text for the refusal";
  EXPECT_TRUE(shown("accept-title")) << "the preview stays";
  EXPECT_TRUE(shown("accept-button")) << "the user may try again";
  EXPECT_EQ(pendingToken(), kToken);
  EXPECT_FALSE(result.isReady());
}

TEST_F(AcceptSharePageTest, AnAccountShareShowsItsCountSixServicesAndTheRest) {
  Json services = Json::array();
  for (int i = 1; i <= 7; ++i) {
    // Seven services exceed the six shown by one, and the first has five protocols to exceed the
    // limit of four. The others have none.
    services.push_back(service(std::to_string(i), "City " + std::to_string(i), i == 1 ? Json{"a", "b", "c", "d", "e"} : Json::array()));
  }
  open(true, [&](InviteBackend& b) {
    // The spaces and capitals check that the scope is still read as an account. The owner starts
    // with signs that are not letters, so the avatar has to skip to the Cyrillic one.
    b.preview = {{"scope", " ACCOUNT "}, {"owner_email_masked", "**.\u0436***@example.test"}, {"services", services}};
  });
  EXPECT_TRUE(showsText(texts().tr("accept_title_account", {{"owner", "**.\u0436***@example.test"}})));
  EXPECT_TRUE(showsText(texts().tr("accept_scope_account", {{"count", "7"}})));
  EXPECT_TRUE(showsText("\u0416")) << "a Cyrillic first letter, upper-cased";
  // Keys count from 0, so number 5 is the sixth and last service shown, and the seventh turns into
  // "+1".
  EXPECT_TRUE(shown("accept-service-5"));
  EXPECT_FALSE(shown("accept-service-6"));
  EXPECT_TRUE(showsText("+1"));
  EXPECT_TRUE(showsText("a \u00B7 b \u00B7 c \u00B7 d")) << "four protocols at most";
  EXPECT_FALSE(shown("accept-protocols-1")) << "no protocols: the location alone";
}

// One way out of the page: the state it is brought to, the button pressed there and the state name
// expected in the event.
struct DismissCase {
  const char* name;
  bool signedIn;
  int previewStatus;
  const char* button;
  const char* state;
  // GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from Test, so the parameter comes in through the separate interface
// rather than TestWithParam.
class AcceptShareDismiss : public AcceptSharePageTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(AcceptShareDismiss, EveryWayOutClearsTheTokenAndSaysFromWhere) {
  // The lambda needs no capture because GetParam() is static.
  open(GetParam().signedIn, [](InviteBackend& b) { b.previewStatus = GetParam().previewStatus; });
  ASSERT_TRUE(shown(GetParam().button));
  if (GetParam().previewStatus == 404) {
    EXPECT_TRUE(showsText(MyAPI::tr("accept_invalid")));
  }
  // Signed out, the page must not ask for the preview at all.
  EXPECT_EQ(backend->calls("/shares/preview"), GetParam().signedIn ? 1u : 0u);
  press(GetParam().button);
  tester().pump(1s);
  ASSERT_TRUE(result.isReady());
  // False tells the opener that nothing was accepted, in contrast to the true after a claim.
  EXPECT_EQ(result.value(), std::optional<bool>(false));
  EXPECT_EQ(events("share_invite_declined"), std::vector<std::string>{std::string("share_invite_declined state=") + GetParam().state});
  EXPECT_EQ(pendingToken(), std::nullopt);
  EXPECT_EQ(backend->calls("/shares/claim"), 0u);
}

// Each state has its own button. The 200 of the signed-out case goes unused, as no preview is
// requested there, and the lambda makes the case names part of the test names.
INSTANTIATE_TEST_SUITE_P(States, AcceptShareDismiss,
                         ::testing::Values(DismissCase{"SignedOut", false, 200, "accept-dismiss-signin", "signed_out"},
                                           DismissCase{"Invalid", true, 404, "accept-close", "invalid"},
                                           DismissCase{"Preview", true, 200, "accept-dismiss", "preview"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcceptSharePageTest, SigningInFromThePageFetchesThePreview) {
  // An empty box takes the place of the sign-in screen, so the test can pop it with the result it
  // wants.
  ApprovalScreenLinks::instance().signInPage = [](const std::string&) -> ui::WidgetPtr {
    return ui::SizedBox::create({.key = key("login-stand-in")});
  };
  open(false);
  ASSERT_TRUE(shown("accept-login-first"));
  press("accept-sign-in");
  tester().pump(1s);
  ASSERT_TRUE(shown("login-stand-in"));
  // Cancelled: the sign-in state stays, nothing is asked.
  ui::Navigator::of(tester().element(find::byKey(key("login-stand-in")))).pop();
  tester().pump(1s);
  EXPECT_TRUE(shown("accept-login-first"));
  EXPECT_EQ(backend->calls("/shares/preview"), 0u);

  press("accept-sign-in");
  tester().pump(1s);
  // The tokens must be in place before the pop, because returning true makes the page fetch the
  // preview.
  backend->signIn();
  ui::Navigator::of(tester().element(find::byKey(key("login-stand-in")))).pop(std::any(true));
  tester().pump(1s);
  EXPECT_TRUE(shown("accept-title"));
  // One call in total: the cancelled visit added none.
  EXPECT_EQ(backend->calls("/shares/preview"), 1u);
}

TEST(AcceptSharePageAvatar, TheFirstLetterOrDigitOfTheMaskedAddress) {
  EXPECT_EQ(AcceptSharePage::avatarLetter("***.b@x.test"), "B");
  EXPECT_EQ(AcceptSharePage::avatarLetter("7***@x.test"), "7");
  EXPECT_EQ(AcceptSharePage::avatarLetter("*\u0431***@x.test"), "\u0411");
  EXPECT_EQ(AcceptSharePage::avatarLetter("***"), "?");
  EXPECT_EQ(AcceptSharePage::avatarLetter(""), "?");
}

// The preview as people see it, left to right and right to left.
TEST(AcceptSharePageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A new screen and backend for each look; the backend is declared second so that it is
    // destroyed first.
    screen_testing::AppScreen screen(look, {400, 820});
    InviteBackend backend(screen.tester().executor());
    backend.signIn();
    // The rows differ on purpose: three protocols, one, and none, so the picture includes a row
    // with its location alone.
    backend.preview = {{"scope", "account"},
                       {"owner_email_masked", "a***@example.test"},
                       {"services", Json::array({service("1", "Amsterdam, NL", {"korvel-draxo", "wireguard", "openvpn"}),
                                                 service("2", "Frankfurt, DE", {"wireguard"}), service("3", "Tokyo, JP")})}};
    screen.show(AcceptSharePage::create({.token = kToken}));
    screen.tester().pump(1s);
    // Without this wait the screenshot could be taken before the pictures are drawn.
    screen.waitForImages();
    ASSERT_EQ(find::byKey(key("accept-services")).count(), 1u);
    screen.screenshot("accept_share_page_preview");
    screen.expectCleanAssets();
    // Removes the page while its backend is still there, before both go out of scope at the end of
    // the round.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
