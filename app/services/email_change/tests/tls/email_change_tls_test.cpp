// Over real TLS against the local test backend: the signed-in test account changes its
// e-mail address. The backend asks for the password, mails a code (read here through the
// backend's module), counts down wrong codes, changes the address and issues new tokens,
// which the app adopts through its session store; the old address no longer signs in.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/email_change/email_change_api_gateway.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/real_tls_test.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/email_change_routes.h"
#include "testing/backend/service_api/account/session_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace http = toolkit::http;
using json::Json;
using toolkit::async::Future;

// Joins the app's static services (MyAPI, TokenRefresh, ApiEndpoint) to this test's own server,
// store and storage. Those services outlive a single test, so SetUp resets them before wiring and
// TearDown undoes the wiring.
class EmailChangeTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here. Leaving early keeps `active` false, and TearDown then touches nothing.
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    TokenRefresh::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    // The context and the hook below hold a plain pointer to the fixture's store, so both must be
    // cleared before the fixture is destroyed.
    TokenRefresh::setContext({.session = &store});
    TokenRefresh::install();
    MyAPI::hooks().session = &store;
    // A session of the test account that the backend issued, as after a password sign-in.
    issued = backend::SessionRoutes::addSession(server->serviceApi().state(), server->settings(),
                                                server->settings().testAccountClientId, Json::object());
    // The tokens go both into MyAPI, which signs the requests, and into the storage, where a
    // refresh finds its token. With one of the two missing the app would not look signed in
    // throughout.
    MyAPI::_adoptTokens(issued.accessToken, issued.refreshToken);
    storage->seed("access_token", issued.accessToken);
    storage->seed("refresh_token", issued.refreshToken);
    // Set last, once everything that TearDown undoes is in place.
    active = true;
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp skipped or failed.
    if (!active) return;
    MyAPI::_http().close(true);
    TokenRefresh::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  template <class T>
  T wait(const Future<T>& f) {
    // ASSERT_TRUE cannot stand here: it returns without a value, and this function has to return a
    // T. A future that does not finish is therefore recorded as a failure and the function goes
    // on.
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // The status of a sign-in with the test account's password.
  int signInStatus(const std::string& email) {
    Future<http::Response> answer = MyAPI::_http().post(
        ApiEndpoint::current() + "/sign-in", Json{{"email", email}, {"password", server->settings().testAccountPassword}},
        MyAPI::_options());
    // -1 marks a request that did not finish, which no HTTP status can be confused with.
    if (!pump(answer)) return -1;
    try {
      return answer.value().statusCode;
    } catch (const http::HttpException& e) {
      // A refused sign-in arrives as an exception, so the 401 that a test expects is taken from
      // there; 0 means that the exception carried no status.
      return e.statusCode().value_or(0);
    }
  }

  // Members are built in this order and destroyed in reverse. The executor scope is therefore in
  // force before the storage and the store exist and until both are gone, and the store's
  // initializer can read `storage` and `files` declared above it.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  backend::IssuedSession issued;
  bool active = false;
};

// One pass through the whole change, in which each step needs the one before: the challenge id
// comes from the start, the code from the backend's record of that challenge, and the new tokens
// from the confirmation.
TEST_F(EmailChangeTlsTest, TheAccountChangesItsAddressWithTheMailedCode) {
  EmailChangeApiGateway gateway;
  const std::string oldEmail = server->settings().testAccountEmail;
  const std::string newEmail = "renamed@korvel.test";

  const EmailChangeResult<EmailChangeState> state = wait(gateway.state());
  ASSERT_TRUE(state.ok()) << state.failure().toString();
  EXPECT_EQ(state.value().email, oldEmail);
  EXPECT_EQ(state.value().provider, "regular");
  EXPECT_EQ(state.value().confirmation, EmailChangeConfirm::password);
  EXPECT_FALSE(state.value().pending);

  // What the backend refuses before it mails anything.
  struct Refused {
    std::string email;
    std::optional<std::string> password;
    std::string code;
  };
  // Each entry breaks one rule: a wrong password, no password, a domain without a dot, and the
  // current address with a leading space and capitals, which shows that addresses are compared
  // trimmed and without regard to case.
  for (const Refused& r : {Refused{newEmail, std::string("wrong-password"), "invalid_password"},
                           Refused{newEmail, std::nullopt, "password_required"},
                           Refused{"no-dot@korvel", server->settings().testAccountPassword, "invalid_email"},
                           Refused{" TESTER@korvel.test", server->settings().testAccountPassword, "same_email"}}) {
    const auto started = wait(gateway.start("en", r.email, r.password, "profile"));
    ASSERT_FALSE(started.ok()) << r.email;
    EXPECT_EQ(started.failure().errorCode, r.code) << r.email;
  }

  // The fifth start in this test still succeeds although three an hour are allowed, so the four
  // refusals above did not use up the allowance.
  const auto started = wait(gateway.start("en", newEmail, server->settings().testAccountPassword, "profile"));
  ASSERT_TRUE(started.ok()) << started.failure().toString();
  const EmailChangeChallenge challenge = started.value();
  EXPECT_EQ(challenge.codeLength, 6);
  EXPECT_EQ(challenge.resendIn, 60);
  EXPECT_EQ(challenge.newEmailMasked, "r***@korvel.test");
  const std::optional<std::string> code = backend::EmailChangeRoutes::sentCode(server->serviceApi().state(), challenge.challengeId);
  ASSERT_TRUE(code);

  // The change waits for its code: the state offers it again.
  const auto again = wait(gateway.state());
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE(again.value().pending);
  EXPECT_EQ(again.value().pending->challengeId, challenge.challengeId);

  // The code could happen to be "000000", and then "111111" is sent, so the guess is wrong in
  // every run.
  const std::string wrong = *code == "000000" ? "111111" : "000000";
  const auto refused = wait(gateway.confirm(challenge.challengeId, wrong));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().errorCode, "invalid_code");
  // The first wrong code leaves 4 attempts, and the challenge stays usable: the right code is
  // accepted for the same id just below.
  EXPECT_EQ(refused.failure().attemptsLeft, 4);

  // Read before the confirmation, for comparison once the new tokens are adopted. New tokens for
  // the same account must not look like a change of account.
  const int revision = MyAPI::accountRevision().value();
  const auto confirmed = wait(gateway.confirm(challenge.challengeId, *code));
  ASSERT_TRUE(confirmed.ok()) << confirmed.failure().toString();
  EXPECT_EQ(confirmed.value().email, newEmail);

  // The new tokens are the session's, stored and carrying the new address.
  ASSERT_TRUE(MyAPI::accessToken);
  EXPECT_NE(*MyAPI::accessToken, issued.accessToken);
  EXPECT_EQ(MyAPI::_tokenClaims(*MyAPI::accessToken).value("email", ""), newEmail);
  // Memory and storage must hold the same access token; otherwise the app would go back to the old
  // one after a restart.
  EXPECT_EQ(storage->stored("access_token"), MyAPI::accessToken);
  EXPECT_NE(storage->stored("refresh_token"), issued.refreshToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision) << "the same account";
  // The saved sessions are keyed by the account's client id, which the change leaves alone, so the
  // entry keeps its key and has its address updated.
  const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
  EXPECT_EQ(saved[server->settings().testAccountClientId]["email"], newEmail);

  // The account now goes by the new address, under the new token.
  const auto after = wait(gateway.state());
  // This request is signed with the adopted token, so its success also shows that the backend
  // accepts that token.
  ASSERT_TRUE(after.ok()) << after.failure().toString();
  EXPECT_EQ(after.value().email, newEmail);
  EXPECT_FALSE(after.value().pending);
  EXPECT_EQ(signInStatus(oldEmail), 401) << "the old address no longer signs in";
  EXPECT_EQ(signInStatus(newEmail), 200);
}

// Also covers the hourly limit, which depends on the number of successful starts made in this
// test; adding or removing one shifts the point of refusal.
TEST_F(EmailChangeTlsTest, AnExpiredCodeIsRefusedAndACancelledChangeIsGone) {
  EmailChangeApiGateway gateway;
  const auto started = wait(gateway.start("ar", "other@korvel.test", server->settings().testAccountPassword, "typo_banner"));
  ASSERT_TRUE(started.ok()) << started.failure().toString();
  const std::string id = started.value().challengeId;
  const std::string code = backend::EmailChangeRoutes::sentCode(server->serviceApi().state(), id).value_or("");
  // The code was read before the challenge is expired and is the right one, so expiry is the one
  // reason left for the refusal below.
  backend::EmailChangeRoutes::expireChallenge(server->serviceApi().state(), id);
  const auto expired = wait(gateway.confirm(id, code));
  ASSERT_FALSE(expired.ok());
  EXPECT_EQ(expired.failure().errorCode, "code_expired");

  // An expired challenge does not stand in the way of a new start for the same address.
  const auto restarted = wait(gateway.start("en", "other@korvel.test", server->settings().testAccountPassword, "profile"));
  ASSERT_TRUE(restarted.ok());
  // The cancel's own result is not checked; the state read next shows whether the pending change
  // is gone.
  wait(gateway.cancel(restarted.value().challengeId));
  const auto state = wait(gateway.state());
  ASSERT_TRUE(state.ok());
  EXPECT_FALSE(state.value().pending) << "cancelled";
  EXPECT_EQ(state.value().email, server->settings().testAccountEmail);

  // Three starts an hour: the fourth is refused with the time to wait.
  ASSERT_TRUE(wait(gateway.start("en", "third@korvel.test", server->settings().testAccountPassword, "profile")).ok());
  // Starts one to three were the expired, the cancelled and the third@ one. Neither expiry nor
  // cancelling gives a start back.
  const auto limited = wait(gateway.start("en", "fourth@korvel.test", server->settings().testAccountPassword, "profile"));
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.failure().errorCode, "email_change_rate_limited");
  ASSERT_TRUE(limited.failure().retryAfter);
  // A full hour is 3600 seconds and the first start was moments ago, so the wait is close to that;
  // 3000 leaves ten minutes of slack for a slow run.
  EXPECT_GT(*limited.failure().retryAfter, 3000);
}

TEST_F(EmailChangeTlsTest, ARevokedSessionIsRefreshedOnceAndThenConfirmationIsAsked) {
  // The session was signed out elsewhere: the 401 is refreshed with the stored refresh token.
  // The refresh answers the fixture account's token, and the call goes through with it.
  {
    // The enclosing block releases this lock on the backend's state before the request below is
    // sent.
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    // The session is revoked on the backend alone. The app still holds its tokens and learns of it
    // from the 401.
    accounts.revoke(*accounts.sessionById(issued.sessionId));
  }
  const auto state = wait(EmailChangeApiGateway().state());
  EXPECT_TRUE(state.ok()) << state.failure().toString();
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  // Two reads of the state: the one refused with 401 and its repeat after the single refresh.
  EXPECT_EQ(server->requestCount("GET", "/account/email-change"), 2u);

  // With the refresh refused as well, no new token can be had. The caller then gets
  // "session_confirmation_required" and not the "token_expired" of the refused read.
  server->setFault("POST", "/refresh-token", {.status = 401, .refusalCode = "invalid_refresh_token"});
  server->setFault("GET", "/account/email-change", {.status = 401, .refusalCode = "token_expired"});
  const auto refused = wait(EmailChangeApiGateway().state());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().errorCode, "session_confirmation_required");
}

}  // namespace
}  // namespace korvel::app
