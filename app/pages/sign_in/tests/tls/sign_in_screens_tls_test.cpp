// The sign-in, sign-up and password-reset screens against the local HTTPS backend over real
// TLS, from a signed-out device: what a person types and presses reaches the backend once,
// its answer is shown in place or signs the person in, and an answer that arrives after the
// screen was left signs nobody in. The screens are the real ones in the widget tester (their
// timers on its virtual clock); the backend answers in real time.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/confirmation_overlay/blur_page.h"
#include "app/pages/password_reset/reset_password_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/pages/sign_up/signup_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/google_sign_in/google_sign_in_settings.h"
#include "app/services/google_sign_in/tests/fake_sign_in_browser.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/log/capture.h"
#include "lib/text/url.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/auth_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;
using toolkit::async::Future;

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Two loops are at work here: the base fixture's executor and the widget tester's own, on which
// the screens run. Nothing moves on the screens' loop unless a test pumps it, which is why waiting
// for the backend goes through driveUntil().
class SignInScreensTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base fixture is not active, the tester and the page scope stay null, so TearDown()
    // makes the same check before it touches them.
    if (!active) return;
    // A signed-out device with its session store.
    MyAPI::_clearTokensForAccountChange();
    // The hook holds a plain pointer to a member of this fixture, so TearDown() has to clear it
    // before the fixture is destroyed.
    MyAPI::hooks().session = &store;
    tester = std::make_unique<ui::WidgetTester>(ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()});
    // This scope is opened inside the fixture's own one, so from here on the tester's executor is
    // the current one. It has to be closed first, in the reverse order.
    pageScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    // The first screen, from which the screens under test are pushed and to which they
    // answer.
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(
             toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"))),
         .child = ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) {
                                                      return ui::ColoredBox::create(
                                                          {.key = key("first"), .child = ui::SizedBox::expand()});
                                                    }}}})}));
  }
  // The order counts. The screens go first, so that they can cancel what they own; then the HTTP
  // client is closed, and idle() runs what both left on the screens' loop. Only then may the scope
  // go, then the tester it refers to, and last the session hook.
  void TearDown() override {
    if (active) {
      server->clearFaults();
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      pageScope.reset();
      tester.reset();
      MyAPI::hooks().session = nullptr;
    }
    SignedInTlsTest::TearDown();
  }

  // Pushes `page` over the first screen; the future has what it closed with.
  Future<std::any> open(const char* route, ui::WidgetPtr page) {
    // The context comes from the first screen, which therefore has to be in the tree. The future
    // becomes ready when the pushed route closes, so isReady() tells the tests whether the screen
    // is still open.
    Future<std::any> closed =
        MyNavigator::pushToRight(tester->element(find::byKey(key("first"))), route, std::move(page));
    tester->pumpAndSettle();
    return closed;
  }

  // Runs the screens' loop and the network together until done (a safety bound, not a timing).
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    // Each round runs the screens' queued work, serves their sockets until none has anything left,
    // and builds a frame, so that `done` can look at widgets as well as at the backend. False
    // means that the limit passed, so callers assert the result.
    return pumpUntil(done, limit, [&] {
      tester->idle();
      // Sockets the screens' own work opened on their loop (the browser sign-in's listener).
      while (tester->executor().pumpIo(std::chrono::milliseconds(1))) {
      }
      tester->pump();
    });
  }
  bool requested(const std::string& route, std::size_t count = 1) {
    // True as soon as the backend has received the request, which with a delay fault is before it
    // has answered. The route is matched for POST only.
    return driveUntil([&] { return server->requestCount("POST", route) >= count; });
  }

  ui::Finder field(const ui::KeyRef& k) { return find::descendant(find::byKey(k), find::byType<ui::EditableText>()); }
  void type(const ui::KeyRef& k, const std::string& text) { tester->enterText(field(k), text); }
  std::string fieldText(const ui::KeyRef& k) { return tester->widget<ui::EditableText>(field(k)).props.controller->text(); }
  bool shows(const ui::KeyRef& where, const std::string& text) {
    return find::descendant(find::byKey(where), find::text(text)).exists();
  }

  bool liveSession(const std::string& access) {
    // The lock is held while the sessions are read, since the backend handles its requests at the
    // same time.
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    for (const json::Json& session : accounts.sessions()) {
      // A session without a "revoked" entry counts as live. A token the backend doesn't know gives
      // false, the same as a revoked one.
      if (session.value("access_token", "") == access) return !session.value("revoked", false);
    }
    return false;
  }
  // The record is returned by value, so the lock is released on return and the test reads its own
  // copy.
  json::Json authRecord() {
    auto lock = backend::lockState(server->serviceApi().state());
    return server->serviceApi().state().module(lock, backend::AuthRoutes::kRecord);
  }
  const std::string& email() { return server->settings().testAccountEmail; }
  const std::string& password() { return server->settings().testAccountPassword; }

  log::ScopedLogCapture logs;
  // The scope stands before the storage and the store, so it is still open when they are
  // destroyed.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  // The store is built from `storage` and `files` and so has to be declared after them. Both are
  // fakes in memory, so no token reaches a real disk or key store.
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> pageScope;
};

TEST_F(SignInScreensTlsTest, TheTestAccountSignsInAndTheScreenClosesWithTrue) {
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({}));
  // The spaces show that the address is trimmed before it is sent: the account would not be found
  // with them.
  type(LoginPage::emailFieldKey(), "  " + email() + " ");
  type(LoginPage::passwordFieldKey(), password());
  tester->tap(find::byKey(LoginPage::signInButtonKey()));
  tester->pump();
  EXPECT_EQ(find::byKey(LoginPage::progressKey()).count(), 1u) << "busy while the backend answers";
  // Asserted rather than expected, because the value may be read only once the future is ready.
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), true);
  ASSERT_TRUE(MyAPI::hasAccessToken());
  // Having a token is not enough: it has to be one that the backend itself issued and still holds
  // as live.
  EXPECT_TRUE(liveSession(*MyAPI::accessToken)) << "the backend's session for the test account";
  const std::vector<backend::ReceivedRequest> sent = server->requests();
  for (const backend::ReceivedRequest& r : sent) {
    if (r.route == "/sign-in") {
      EXPECT_TRUE(r.header("Authorization").empty()) << "an attempt sends no bearer";
    }
  }
  EXPECT_FALSE(logs.containsFragment(password())) << "the password never reaches a log line";
}

TEST_F(SignInScreensTlsTest, AWrongPasswordIsShownUnderTheButtonAndRecordedByItsCode) {
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({.initialEmail = email()}));
  type(LoginPage::passwordFieldKey(), "not-the-password");
  tester->tap(find::byKey(LoginPage::signInButtonKey()));
  // The form's own checks pass here, as the address is valid and the password long enough, so the
  // error can only come from the backend's answer. Its status 401 becomes the recorded reason
  // http_401.
  ASSERT_TRUE(driveUntil([&] { return find::byKey(LoginPage::errorKey()).exists(); }));
  EXPECT_TRUE(shows(LoginPage::errorKey(), "invalid_email_or_password"));
  EXPECT_EQ(find::byKey(LoginPage::signInButtonKey()).count(), 1u) << "no longer busy";
  EXPECT_FALSE(closed.isReady()) << "the screen stays";
  EXPECT_FALSE(MyAPI::hasAccessToken());
  EXPECT_TRUE(logs.containsFragment("login_failed method=email reason=http_401"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(logs.containsFragment("not-the-password"));
}

TEST_F(SignInScreensTlsTest, PressingSignInTwiceQuicklySendsOneRequest) {
  // The delay keeps the first attempt running for at least 400 ms, so that it cannot be over
  // before the second press.
  server->setFault("POST", "/sign-in", {.delay = 400ms});
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({.initialEmail = email()}));
  type(LoginPage::passwordFieldKey(), password());
  // Two presses before the next frame: the second finds the first one running.
  const ui::Offset button = tester->getCenter(find::byKey(LoginPage::signInButtonKey()));
  tester->tapAt(button);
  tester->tapAt(button);
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  // Counted after the screen has closed, when the first attempt is complete, and exactly, since a
  // second request would also sign the person in and go unnoticed otherwise.
  EXPECT_EQ(server->requestCount("POST", "/sign-in"), 1u);
  EXPECT_TRUE(logs.containsFragment("sign-in pressed while one runs"));
}

TEST_F(SignInScreensTlsTest, LeavingWhileTheRequestRunsSignsNobodyInWhenItsAnswerComes) {
  server->setFault("POST", "/sign-in", {.delay = 600ms});
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({.initialEmail = email()}));
  type(LoginPage::passwordFieldKey(), password());
  tester->tap(find::byKey(LoginPage::signInButtonKey()));
  // Leaving before the request has arrived would test something else: the attempt could be
  // cancelled with nothing sent, and no late answer would come.
  ASSERT_TRUE(requested("/sign-in"));
  // Popped without a value, as when the user leaves; the result is therefore empty and not false.
  tester->state<ui::NavigatorState>(find::byType<ui::Navigator>()).pop();
  tester->pumpAndSettle();
  ASSERT_TRUE(closed.isReady());
  EXPECT_FALSE(ui::routeResultAs<bool>(closed.value()).has_value()) << "left without a result";
  // The backend answers with tokens a while later; nothing of them is kept.
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  // The condition is only the time, so the loops run for the full 1500 ms. The answer is held back
  // for 600 ms, which leaves some 900 ms in which it could do harm.
  driveUntil([&] { return std::chrono::steady_clock::now() >= until; });
  EXPECT_FALSE(MyAPI::hasAccessToken());
  // The stored token is looked at apart from the one in memory, because a token written to the
  // store would sign the person in at the next start.
  auto stored = store.read(std::string(SessionStore::kAccessToken));
  ASSERT_TRUE(driveUntil([&] { return stored.isReady(); }));
  EXPECT_FALSE(stored.value().has_value()) << "nothing was stored";
}

TEST_F(SignInScreensTlsTest, ARegisteredAddressOffersToSignInWithItAndGoesBackWithIt) {
  Future<std::any> login = open(LoginPage::kRouteName, LoginPage::create({}));
  tester->tap(find::byKey(LoginPage::signUpLinkKey()));
  tester->pumpAndSettle();
  type(SignupPage::emailFieldKey(), email());
  type(SignupPage::passwordFieldKey(), "another-password");
  type(SignupPage::confirmationFieldKey(), "another-password");
  tester->tap(find::byKey(SignupPage::signUpButtonKey()));
  // The offer appears only after the backend has said that the address is taken; the passwords
  // match, so the form lets the request out.
  ASSERT_TRUE(driveUntil([&] { return find::byKey(SignupPage::signInWithThisEmailKey()).exists(); }));
  EXPECT_TRUE(shows(SignupPage::errorKey(), "email_already_registered"));
  EXPECT_TRUE(logs.containsFragment("signup_failed method=email reason=email_taken"));
  // A new attempt hides the offer again before it checks.
  type(SignupPage::confirmationFieldKey(), "other");
  tester->tap(find::byKey(SignupPage::signUpButtonKey()));
  // A single frame is enough: the passwords "another-password" and "other" are compared on the
  // screen, and no request is made.
  tester->pump();
  EXPECT_FALSE(find::byKey(SignupPage::signInWithThisEmailKey()).exists());
  EXPECT_TRUE(shows(SignupPage::errorKey(), "the_passwords_do_not_match"));
  type(SignupPage::confirmationFieldKey(), "another-password");
  tester->tap(find::byKey(SignupPage::signUpButtonKey()));
  ASSERT_TRUE(driveUntil([&] { return find::byKey(SignupPage::signInWithThisEmailKey()).exists(); }));
  tester->tap(find::byKey(SignupPage::signInWithThisEmailKey()));
  tester->pumpAndSettle();
  EXPECT_EQ(find::byType<SignupPage>().count(), 0u);
  // The address travels back as the result of the sign-up screen and lands in the sign-in screen
  // below, which was open all along and has not closed.
  EXPECT_EQ(fieldText(LoginPage::emailFieldKey()), email());
  EXPECT_FALSE(login.isReady());
}

TEST_F(SignInScreensTlsTest, ANewAccountIsSignedInAtOnce) {
  // Sign-up is opened straight from the first screen here, without a sign-in screen below it, and
  // closes with true itself.
  Future<std::any> closed = open(SignupPage::kRouteName, SignupPage::create({}));
  type(SignupPage::emailFieldKey(), "new-person@korvel.test");
  type(SignupPage::passwordFieldKey(), "a-new-password");
  type(SignupPage::confirmationFieldKey(), "a-new-password");
  tester->tap(find::byKey(SignupPage::signUpButtonKey()));
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), true);
  ASSERT_TRUE(MyAPI::hasAccessToken());
  EXPECT_TRUE(liveSession(*MyAPI::accessToken));
  // The empty array as default turns a missing record into a size of 0, which the next line
  // reports as a plain failure.
  const json::Json signups = authRecord().value("signups", json::Json::array());
  ASSERT_EQ(signups.size(), 1u);
  EXPECT_EQ(signups[0].value("username", ""), "new-person@korvel.test");
  EXPECT_FALSE(logs.containsFragment("a-new-password"));
}

TEST_F(SignInScreensTlsTest, APasswordResetConfirmsAndThenGoesBackToTheFirstScreen) {
  Future<std::any> login = open(LoginPage::kRouteName, LoginPage::create({}));
  tester->tap(find::byKey(LoginPage::forgotPasswordKey()));
  tester->pumpAndSettle();
  // A dot before the "@" and none after it passes the simple test.
  type(ResetPasswordPage::emailFieldKey(), " first.last@korvel ");
  tester->tap(find::byKey(ResetPasswordPage::resetButtonKey()));
  ASSERT_TRUE(driveUntil([&] { return find::byType<BlurPage>().exists(); }));
  EXPECT_TRUE(logs.containsFragment("password_reset_submitted ok=true"));
  const json::Json resets = authRecord().value("password_resets", json::Json::array());
  ASSERT_EQ(resets.size(), 1u);
  // The backend got the address without the spaces that were typed around it.
  EXPECT_EQ(resets[0].value("email", ""), "first.last@korvel");
  // The overlay closes by a timer on the tester's clock. After 2 s it is still there; another 1.5
  // s, 3.5 s in all, is past its end, and settling lets the closing transitions finish.
  tester->pump(2s);
  EXPECT_TRUE(find::byType<ResetPasswordPage>().exists()) << "the overlay is still up";
  tester->pump(1500ms);
  tester->pumpAndSettle();
  EXPECT_FALSE(find::byType<BlurPage>().exists());
  EXPECT_FALSE(find::byType<ResetPasswordPage>().exists());
  EXPECT_FALSE(find::byType<LoginPage>().exists()) << "every screen above the first one closed";
  EXPECT_TRUE(find::byKey(key("first")).exists());
  // The sign-in screen's future is completed too, although that screen was closed from above and
  // not by its own button.
  EXPECT_TRUE(login.isReady());
}

TEST_F(SignInScreensTlsTest, AResetTheBackendRefusesShowsItsMessageInPlace) {
  // The refusal carries its own text, and the screen shows that text as it came, not one of its
  // translation keys.
  server->setFault("POST", "/password-reset/request",
                   {.status = 400, .refusalCode = "bad_email", .refusalMessage = "That address cannot get mail"});
  Future<std::any> closed = open(ResetPasswordPage::kRouteName, ResetPasswordPage::create({}));
  type(ResetPasswordPage::emailFieldKey(), "someone@korvel.test");
  tester->tap(find::byKey(ResetPasswordPage::resetButtonKey()));
  ASSERT_TRUE(driveUntil([&] { return find::byKey(ResetPasswordPage::errorKey()).exists(); }));
  EXPECT_TRUE(shows(ResetPasswordPage::errorKey(), "That address cannot get mail"));
  EXPECT_TRUE(logs.containsFragment("password_reset_submitted ok=false"));
  EXPECT_FALSE(closed.isReady());
}

// The Google button's flow: the browser (the fake one, as the app's URL launcher) gets the
// provider's page, and the provider's redirect to the loopback listener signs the person in.
class GoogleButtonTlsTest : public SignInScreensTlsTest {
 protected:
  void SetUp() override {
    SignInScreensTlsTest::SetUp();
    // The URL of the API and the tester exist only when the base fixture is active.
    if (!active) return;
    const std::optional<text::Url> api = text::Url::parse(ApiEndpoint::current());
    ASSERT_TRUE(api);
    GoogleSignInSettings::configure({.authorizationBase = api->scheme() + "://" + api->host() +
                                                          (api->port() ? ":" + std::to_string(*api->port()) : ""),
                                     .clientId = "desktop-test"});
    browser = std::make_unique<app::testing::FakeSignInBrowser>(tester->executor());
  }
  void TearDown() override {
    // The browser works on the tester's executor, so it goes before the base class destroys the
    // tester. The settings are static and would otherwise stay changed for the next test.
    browser.reset();
    GoogleSignInSettings::reset();
    SignInScreensTlsTest::TearDown();
  }

  // The browser shows the launched page; the provider redirects it to the listener.
  int approveInBrowser() {
    toolkit::http::Options options;
    // The redirect itself is wanted, not the page behind it: its Location header carries the
    // provider's answer. Every status is accepted, so that a 3xx is returned as a response and not
    // as an error.
    options.followRedirects = false;
    options.validateStatus = [](int) { return true; };
    Future<toolkit::http::Response> page = MyAPI::_http().get(browser->launched.back(), options);
    EXPECT_TRUE(driveUntil([&] { return page.isReady(); }));
    const std::optional<text::Url> back = text::Url::parse(page.value().headers.value("Location").value_or(""));
    // Zero stands for "no usable redirect". It is no HTTP status, so a caller that expects 200
    // fails on it.
    if (!back || !back->query()) return 0;
    // Only the query of the redirect is handed on; the browser fake makes the visit. The listener
    // lives on the screens' loop, so the visit is given driveUntil() to keep that loop running
    // while it waits for the answer.
    return browser->visit("/?" + *back->query(), [this](const std::function<bool()>& done) { driveUntil(done, 10s); })
        .status;
  }

  std::unique_ptr<app::testing::FakeSignInBrowser> browser;
};

TEST_F(GoogleButtonTlsTest, TheProvidersRedirectSignsInAndTheScreenClosesWithTrue) {
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({}));
  tester->tap(find::byKey(LoginPage::googleButtonKey()));
  tester->pump();
  EXPECT_EQ(find::byKey(LoginPage::progressKey()).count(), 1u) << "busy while the browser is out";
  // approveInBrowser() reads the last launched address, so there has to be one first.
  ASSERT_TRUE(driveUntil([&] { return !browser->launched.empty(); }));
  EXPECT_EQ(approveInBrowser(), 200);
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), true);
  ASSERT_TRUE(MyAPI::hasAccessToken());
  EXPECT_TRUE(liveSession(*MyAPI::accessToken));
}

TEST_F(GoogleButtonTlsTest, ABrowserThatDoesNotOpenEndsTheWaitQuietly) {
  // Set before the button is pressed, so the launch itself fails and the flow ends as cancelled,
  // without any redirect.
  browser->opens = false;
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({}));
  tester->tap(find::byKey(LoginPage::googleButtonKey()));
  ASSERT_TRUE(driveUntil([&] { return find::byKey(LoginPage::signInButtonKey()).exists(); }));
  EXPECT_FALSE(find::byKey(LoginPage::errorKey()).exists()) << "no message for a cancelled browser sign-in";
  EXPECT_TRUE(logs.containsFragment("login_failed method=google reason=canceled"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(closed.isReady());
  EXPECT_FALSE(MyAPI::hasAccessToken());
}

TEST_F(GoogleButtonTlsTest, LeavingTheScreenWhileTheBrowserIsOutSignsNobodyIn) {
  Future<std::any> closed = open(LoginPage::kRouteName, LoginPage::create({}));
  tester->tap(find::byKey(LoginPage::googleButtonKey()));
  // The wait makes sure that the attempt is really under way, with its address launched, before
  // the screen is left.
  ASSERT_TRUE(driveUntil([&] { return !browser->launched.empty(); }));
  tester->state<ui::NavigatorState>(find::byType<ui::Navigator>()).pop();
  tester->pumpAndSettle();
  // The result is left unchecked on purpose: with the attempt cancelled, what the redirect meets
  // at the listener is not the point, only that it signs nobody in.
  approveInBrowser();
  const auto until = std::chrono::steady_clock::now() + 800ms;
  driveUntil([&] { return std::chrono::steady_clock::now() >= until; });
  EXPECT_FALSE(MyAPI::hasAccessToken()) << "the attempt was cancelled with the screen";
  // The redirect's answer would be exchanged for tokens by this request. A count of 0 shows that
  // the flow stopped before the exchange, and not merely that its tokens were dropped.
  EXPECT_EQ(server->requestCount("POST", "/oauth/google/desktop"), 0u);
}

}  // namespace
}  // namespace korvel::app
