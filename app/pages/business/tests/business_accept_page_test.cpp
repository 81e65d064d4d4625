// The company invitation page against the test backend's company routes (the preview, the
// claim and the decline), in process on virtual time: joining through the card and putting
// the invitation off both clear the pending link and close the page; a gone invitation is
// no longer offered; a signed-out user signs in and the preview follows by itself; a newer
// link keeps the page open; an account change drops the old preview.

#include "app/pages/business/business_accept_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/services/business/business_links.h"
#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/utils/navigation/route_labels.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/business/company_invitation_card.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using korvel::testing::backend::BusinessNoticeRoutes;
using namespace std::chrono_literals;

// Both tokens have 43 characters and differ only in the last one, e against f, so a comparison
// that stops short would confuse them.
const std::string kTokenA = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-AbCde";
const std::string kTokenB = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-AbCdf";
// Method and path in one string, the form in which the delays are keyed.
const std::string kPreviewRoute = "POST /business/v1/me/invitations/preview";

// Drives the page through the real singletons, with the backend answering in process. Time passes
// only when a test pumps, so the delays and the waits below can be counted exactly.
class BusinessAcceptPageTest : public ::testing::Test, protected testing::InboxBackendRoutes {
 protected:
  BusinessAcceptPageTest() {
    ui::text_testing::ensureGuiApplication();
    // Preferences live in memory for the length of one test, so a pending link cannot leak into
    // the next through stored data.
    Preferences::setStorage(storage);
    // These objects outlive a test, so each is emptied before use as well as afterwards.
    MyAPI::reset();
    BusinessState::instance().reset();
    BusinessLinks::instance().reset();
    AppLocale::update(toolkit::l10n::Locale("en"));
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), fake));
    // The first invitation can be joined; the second is expired, which makes its preview fail.
    // Tests count this list to see whether one was claimed: two entries before, one after.
    BusinessNoticeRoutes::setList(
        backend.state(), "invitations",
        Json::array({Json{{"id", "inv-1"}, {"token", kTokenA}, {"data", {{"company_name", "Acme"}}}},
                     Json{{"id", "inv-2"}, {"token", kTokenB}, {"status", "expired"}, {"data", {{"company_name", "Old"}}}}}));
  }
  ~BusinessAcceptPageTest() override {
    // The page goes first, while the services it listens to still work. The client is then closed
    // and the remaining tasks run, so nothing reports into the objects reset below.
    tester.pumpWidget(ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    tester.idle();
    MyAPI::reset();
    BusinessState::instance().reset();
    BusinessLinks::instance().reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  static ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
  // Called again with another owner in the middle of a test, it acts as an account change.
  void signIn(const std::string& owner) {
    MyAPI::_adoptTokens(testing::accessTokenOf(owner, std::chrono::hours(1)), "rt-" + owner);
  }
  // The link arrives and the root opens the page for it, above a home screen.
  void open(const std::string& token) {
    // The link must be pending before the page opens, since closing the page is expected to clear
    // it.
    consider(token);
    tester.pumpWidget(widget_testing::app(ui::SizedBox::create({.key = key("home")}),
                                          widget_testing::texts({{"business_error_generic", "Something went wrong."},
                                                                 {"business_error_http_404", "Invitation not found."}})));
    ui::NavigatorState& navigator = tester.state<ui::NavigatorState>(find::byType<ui::Navigator>());
    // The future of the push becomes ready when the page is popped, which shows that it was closed
    // and not merely covered.
    closed = navigator.push(
        MyNavigator::rightRoute(RouteLabels::kBusinessInviteRoute, BusinessAcceptPage::create({.token = token})));
    settle();
  }
  void consider(const std::string& token) {
    toolkit::async::Future<bool> taken = BusinessLinks::instance().consider("korvelvpn://business/join?token=" + token);
    settle();
    // A fatal assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(taken.isReady() && taken.value());
  }
  // Thirty steps of 100 ms, three seconds in all. The test with the five-second preview depends on
  // this length.
  void settle() {
    for (int i = 0; i < 30; ++i) tester.pump(100ms);
  }
  void tap(const char* k) {
    tester.tap(find::byKey(key(k)));
    settle();
  }
  // Reading the pending link is asynchronous, so the time is pumped before the value is taken. No
  // value means that no link is waiting.
  std::optional<std::string> pendingNow() {
    toolkit::async::Future<std::optional<std::string>> p = BusinessLinks::instance().pending();
    settle();
    return p.value();
  }
  bool pageShown() { return find::byType<BusinessAcceptPage>().exists(); }
  bool shows(const std::string& text) { return find::text(text).exists(); }
  std::size_t previews() { return sentTo(*fake, "POST", "/business/v1/me/invitations/preview"); }

  ui::WidgetTester tester;
  // Members are initialised in the order they are declared, so this and the adapter have to stay
  // below tester, whose executor they take.
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(tester.executor());
  log::ScopedLogCapture logs;
  toolkit::async::Future<std::any> closed;
};

TEST_F(BusinessAcceptPageTest, JoiningThroughThePreviewClearsTheLinkAndCloses) {
  signIn("1001");
  open(kTokenA);
  ASSERT_EQ(previews(), 1u);
  EXPECT_TRUE(shows("Company invitation"));
  ASSERT_TRUE(shows("Invitation to Acme")) << "the preview is shown as the invitation card";
  EXPECT_TRUE(logs.containsFragment("business_invite"));

  // Joining takes two steps: the first button leads to the second, and only that one claims the
  // invitation.
  tap(CompanyInvitationCard::kAcceptKey);
  tap(CompanyInvitationCard::kJoinKey);
  // One of the two entries is gone, which is how the backend shows a claim.
  EXPECT_TRUE(BusinessNoticeRoutes::list(backend.state(), "invitations").size() == 1u) << "the invitation was claimed";
  ASSERT_EQ(BusinessState::instance().organizations().size(), 1u);
  EXPECT_EQ(BusinessState::instance().organizations()[0]["name"], "Acme");
  EXPECT_FALSE(pageShown());
  EXPECT_TRUE(closed.isReady());
  EXPECT_EQ(pendingNow(), std::nullopt);
}

TEST_F(BusinessAcceptPageTest, LaterPutsItOffClearsTheLinkAndClosesASecondTapDoesNothingMore) {
  signIn("1001");
  open(kTokenA);
  tester.tap(find::byKey(key(BusinessAcceptPage::kLaterKey)));
  // No frame is pumped between the taps, so the second one reaches a page that is already closing.
  tester.tap(find::byKey(key(BusinessAcceptPage::kLaterKey)));
  settle();
  EXPECT_FALSE(pageShown());
  EXPECT_EQ(pendingNow(), std::nullopt);
  EXPECT_TRUE(logs.containsFragment("business_invitation_consent accepted=false via=invite_link later=true"))
      << ::testing::PrintToString(logs.formatted());
  // Putting off is a local matter: neither a claim is sent nor the backend's list changed.
  EXPECT_EQ(sentTo(*fake, "POST", "/business/v1/me/invitations/claim"), 0u);
  EXPECT_EQ(BusinessNoticeRoutes::list(backend.state(), "invitations").size(), 2u) << "nothing was declined";
}

TEST_F(BusinessAcceptPageTest, AGoneInvitationIsNoLongerPendingItsErrorShowsAndLaterStillCloses) {
  struct Case {
    const char* name;
    std::string token;
  };
  // The first token starts with ZZ and matches no entry of the backend; the second belongs to the
  // expired invitation.
  for (const Case& c : {Case{"unknown (404)", "ZZCdEfGhIjKlMnOpQrStUvWxYz0123456789_-AbCde"},
                        Case{"expired (410)", kTokenB}}) {
    SCOPED_TRACE(c.name);
    // Created anew in each round, so a notice from the first case cannot satisfy the second.
    widget_testing::Reports reports;
    signIn("1001");
    open(c.token);
    EXPECT_EQ(pendingNow(), std::nullopt) << "a gone invitation is not offered again";
    EXPECT_TRUE(find::byKey(key(std::string(BusinessAcceptPage::kErrorKey) + ":1")).exists());
    EXPECT_TRUE(logs.containsFragment("business_error_shown"));
    bool noticed = false;
    for (const NoticeReport& n : reports.notices) noticed |= n.reason == BusinessAcceptPage::kNoticeReason;
    EXPECT_TRUE(noticed);
    EXPECT_FALSE(find::byType<CompanyInvitationCard>().exists());
    // The failed preview must not trap the user: the button works without a card.
    tap(BusinessAcceptPage::kLaterKey);
    EXPECT_FALSE(pageShown());
  }
}

TEST_F(BusinessAcceptPageTest, SignedOutItAsksNothingAndSigningInLoadsThePreview) {
  open(kTokenA);
  // The preview needs an account, so not even a failing request may go out before the sign-in.
  EXPECT_EQ(previews(), 0u);
  EXPECT_TRUE(shows("Sign in with the invited email. Your personal VPN stays."));
  EXPECT_TRUE(find::byKey(key(BusinessAcceptPage::kSignInKey)).exists());
  EXPECT_TRUE(find::byKey(key(BusinessAcceptPage::kLaterKey)).exists());

  // The page is neither reopened nor tapped; the change of account alone has to start the load.
  signIn("1001");
  settle();
  EXPECT_EQ(previews(), 1u);
  EXPECT_TRUE(shows("Invitation to Acme"));
  EXPECT_FALSE(shows("Sign in with the invited email. Your personal VPN stays."));
}

TEST_F(BusinessAcceptPageTest, ANewerLinkKeepsThePageOpenAndItsTokenPending) {
  signIn("1001");
  open(kTokenA);
  ASSERT_TRUE(shows("Invitation to Acme"));
  // Another link arrives after the page was drawn; the page still shows its own.
  toolkit::async::Future<bool> taken =
      BusinessLinks::instance().consider("korvelvpn://business/join?token=" + kTokenB);
  // Runs the waiting tasks without the pumped frames of settle(), so the new link is taken while
  // the page still holds what it read when it was last drawn.
  tester.idle();
  ASSERT_TRUE(taken.isReady());
  tap(BusinessAcceptPage::kLaterKey);
  EXPECT_TRUE(pageShown()) << "the finish read the link generation of before";
  // Clearing the pending link here would lose an invitation the user has not seen yet.
  EXPECT_EQ(pendingNow(), kTokenB);
  EXPECT_TRUE(shows("Invitation to Acme"));
}

TEST_F(BusinessAcceptPageTest, AnAccountChangeWhileLoadingDropsTheOldPreviewAndLoadsForTheNewAccount) {
  signIn("1001");
  // Longer than the three seconds that open() waits, so the account can change before the first
  // answer.
  delays[kPreviewRoute] = 5s;
  open(kTokenA);  // three seconds in, the first preview is still on its way
  ASSERT_TRUE(find::byKey(key(BusinessAcceptPage::kLoadingKey)).exists());
  signIn("2002");
  tester.pump(100ms);
  EXPECT_TRUE(find::byKey(key(BusinessAcceptPage::kLoadingKey)).exists());
  EXPECT_FALSE(shows("Invitation to Acme")) << "the page was reset for the new account";
  // Adds 2.5 s to the 3.1 s already passed. At about 5.6 s the first answer, due at 5 s, has come
  // in, while the second, asked for at about 3 s, is due only at 8 s.
  for (int i = 0; i < 25; ++i) tester.pump(100ms);
  EXPECT_EQ(previews(), 2u);
  EXPECT_FALSE(shows("Invitation to Acme")) << "the first account's answer was dropped";
  // Four more seconds lead to about 9.6 s, past the second answer.
  for (int i = 0; i < 40; ++i) tester.pump(100ms);
  EXPECT_TRUE(shows("Invitation to Acme"));
  // The key joins revision and token, so a change of account gives a new card instead of reusing
  // the state of the old one.
  const std::string cardKey = std::to_string(MyAPI::accountRevision().value()) + ":" + kTokenA;
  EXPECT_TRUE(find::byKey(key(cardKey)).exists()) << "the card is keyed by the new revision";
}

}  // namespace
}  // namespace korvel::app
