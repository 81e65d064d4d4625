// The browser sign-in end to end against the local HTTPS backend over real TLS: the fake
// browser opens the launched authorization page on the backend's stand-in for the identity
// provider, follows its redirect to the loopback listener, and the code and verifier are
// exchanged for a session of the backend's account directory.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/google_sign_in/google_sign_in_desktop.h"
#include "app/services/google_sign_in/tests/fake_sign_in_browser.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "lib/text/url.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace http = toolkit::http;
using json::Json;
using toolkit::async::Future;
using Result = std::optional<GoogleSignInDesktopResult>;
using FakeBrowserPump = testing::FakeSignInBrowser::Pump;

// A signed-out device whose sign-in, provider pages and code exchange all go to the local backend.
// Tests start signIn(), wait for the launch, call approveInBrowser() to play the provider and the
// browser, and then exchange the result through MyAPI.
class GoogleSignInTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base may leave the fixture inactive; then there is no endpoint to configure from.
    if (!active) return;
    // A signed-out device with its session store; the provider's pages are the backend's.
    MyAPI::_clearTokensForAccountChange();
    MyAPI::hooks().session = &store;
    const std::optional<text::Url> api = text::Url::parse(ApiEndpoint::current());
    ASSERT_TRUE(api);
    // Keeps only scheme, host and port of the API address, so a path in it does not end up in
    // front of the authorization path.
    GoogleSignInSettings::configure({.authorizationBase = api->scheme() + "://" + api->host() +
                                                          (api->port() ? ":" + std::to_string(*api->port()) : ""),
                                     .clientId = "desktop-test"});
  }
  void TearDown() override {
    GoogleSignInSettings::reset();
    SignedInTlsTest::TearDown();
  }

  FakeBrowserPump browserPump() {
    return [this](const std::function<bool()>& done) { pumpUntil(done, std::chrono::seconds(10)); };
  }

  // The browser shows the launched authorization page; the provider answers with a redirect
  // to the listener, which the browser follows. Gives the listener's page.
  testing::FakeSignInBrowser::Page approveInBrowser(const std::string& stateOverride = "") {
    http::Options options;
    // The redirect has to stay unfollowed, because the test reads its Location and may change the
    // state before playing it back.
    options.followRedirects = false;
    // Accepting every status brings an error page to the check below with its body, where the
    // request would otherwise count as failed.
    options.validateStatus = [](int) { return true; };
    std::string address = browser.launched.back();
    Future<http::Response> page = MyAPI::_http().get(address, options);
    EXPECT_TRUE(pump(page));
    const http::Response& answer = page.value();
    EXPECT_EQ(answer.statusCode, 302) << answer.data.dump();
    const std::string location = answer.headers.value("Location").value_or("");
    const std::optional<text::Url> back = text::Url::parse(location);
    EXPECT_TRUE(back && back->query()) << location;
    // The EXPECT above does not stop the function, so this return keeps the missing query from
    // being read. The caller then sees status 0.
    if (!back || !back->query()) return {};
    std::string query = *back->query();
    // Cuts the query at "&state=" and appends the other state: "code=X&state=S" becomes
    // "code=X&state=forged". Fields after the state are lost with it.
    if (!stateOverride.empty()) query = query.substr(0, query.find("&state=")) + "&state=" + stateOverride;
    return browser.visit("/?" + query, browserPump());
  }

  template <class T>
  T done(Future<T> f) {
    // ASSERT macros need a function returning void, so a future that does not finish in time is
    // reported here without stopping the test.
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  toolkit::async::Executor::Scope scope{executor};
  testing::FakeSignInBrowser browser{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  // Built from storage and files, which therefore have to be declared above it.
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
};

TEST_F(GoogleSignInTlsTest, TheProvidersCodeSignsTheTestAccountIn) {
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  GoogleSignInDesktop google(GoogleSignInSettings::current().clientId);
  Future<Result> signingIn = google.signIn();
  // The launch happens in a later turn of the loop, and approveInBrowser() reads launched.back(),
  // which must not be called on an empty list.
  ASSERT_TRUE(pumpUntil([&] { return !browser.launched.empty(); }));

  // A page of another origin redirecting with a forged state is refused; the sign-in waits.
  const testing::FakeSignInBrowser::Page forged = approveInBrowser("forged");
  EXPECT_EQ(forged.status, 400);
  EXPECT_FALSE(signingIn.isReady());

  // Loads the same authorization address a second time and passes the provider's redirect on
  // unchanged.
  const testing::FakeSignInBrowser::Page page = approveInBrowser();
  EXPECT_EQ(page.status, 200);
  const Result result = done(signingIn);
  ASSERT_TRUE(result);

  // The exchange sends the redirect address along with the code and the verifier, all taken from
  // the same sign-in result.
  const DataOrFailure<> exchanged =
      done(MyAPI::googleDesktopAuth(attempt, result->code, result->codeVerifier, result->redirectUri));
  ASSERT_TRUE(exchanged.isSuccess()) << exchanged.message().value_or("");
  ASSERT_TRUE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), server->settings().testAccountClientId);
  // The token must be in the secure storage as well as in memory, and both must hold the same
  // value.
  EXPECT_EQ(storage->stored("access_token"), MyAPI::accessToken);
  // The endpoint's health probes may still land after the exchange: the exchange is found by its route.
  const std::optional<backend::ReceivedRequest> sent = server->lastRequest("POST", "/oauth/google/desktop");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("Authorization"), std::string()) << "a sign-in carries no bearer";
  const Json body = Json::parse(sent->body);
  EXPECT_EQ(body.value("language", ""), "en");

  // The directory works on the backend's shared state, so the lock is taken first and held while
  // the sessions are read. No request follows it in this test.
  auto lock = backend::lockState(server->serviceApi().state());
  backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
  bool issued = false;
  for (const Json& session : accounts.sessions()) {
    // Only the session holding this client's token counts; if none does, issued stays false and
    // the test fails.
    if (session.value("access_token", "") == *MyAPI::accessToken) issued = session.value("login_method", "") == "google";
  }
  EXPECT_TRUE(issued);
}

// One refused exchange: which step is spoiled, and the failure code and message the client must
// report. GoogleTest finds PrintTo through the type and prints the case by name.
struct ExchangeCase {
  const char* name;
  bool wrongVerifier;
  bool reuseCode;
  bool staleAttempt;
  std::optional<std::string> code;
  std::string message;
  friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
};

class GoogleExchangeTlsTest : public GoogleSignInTlsTest, public ::testing::WithParamInterface<ExchangeCase> {};

// The browser part succeeds in each case, so a failure can only come from the exchange that
// follows.
TEST_P(GoogleExchangeTlsTest, TheBackendChecksTheVerifierAndTheCode) {
  const ExchangeCase& c = GetParam();
  GoogleSignInDesktop google(GoogleSignInSettings::current().clientId);
  Future<Result> signingIn = google.signIn();
  ASSERT_TRUE(pumpUntil([&] { return !browser.launched.empty(); }));
  ASSERT_EQ(approveInBrowser().status, 200);
  const Result result = done(signingIn);
  ASSERT_TRUE(result);
  // The first exchange uses up the code and must succeed. The tokens it stored are cleared, or the
  // check that nothing is committed would find them.
  if (c.reuseCode) {
    ASSERT_TRUE(done(MyAPI::googleDesktopAuth(MyAPI::beginAuthenticationAttempt(), result->code, result->codeVerifier,
                                              result->redirectUri))
                    .isSuccess());
    MyAPI::_clearTokensForAccountChange();
  }
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  // Beginning another attempt makes the first one stale, although it is the one passed on below.
  if (c.staleAttempt) (void)MyAPI::beginAuthenticationAttempt();
  // Compared as a difference, so the check does not depend on exchanges the server has already
  // counted.
  const std::size_t before = server->requestCount("POST", "/oauth/google/desktop");
  const DataOrFailure<> r = done(MyAPI::googleDesktopAuth(
      attempt, result->code, c.wrongVerifier ? GoogleSignInDesktop::_generateCodeVerifier() : result->codeVerifier,
      result->redirectUri));
  EXPECT_EQ(r.code(), c.code);
  EXPECT_EQ(r.message(), c.message);
  EXPECT_FALSE(MyAPI::accessToken) << "nothing is committed";
  if (c.staleAttempt) {
    EXPECT_EQ(server->requestCount("POST", "/oauth/google/desktop"), before) << "a stale attempt sends nothing";
  }
}

// A wrong verifier and a used code must look the same to the client, while a stale attempt fails
// with a code of its own. The names become test name suffixes, which GoogleTest limits to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Refusals, GoogleExchangeTlsTest,
    ::testing::Values(ExchangeCase{"WrongVerifier", true, false, false, "http_401", "invalid_email_or_password"},
                      ExchangeCase{"CodeUsedTwice", false, true, false, "http_401", "invalid_email_or_password"},
                      ExchangeCase{"StaleAttempt", false, false, true, "auth_superseded",
                                   "session_expired_sign_in_again"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::app
