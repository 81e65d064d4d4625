// The sign-in, sign-up, reset and sign-out calls against the local HTTPS backend over real
// TLS, from a signed-out start: the backend's account directory decides, and what one call
// changed (a session issued, an account made, a session revoked) is what the next sees.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/account_info/get_account_info.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/auth/auth_calls.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/auth_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using json::Json;

// Fixture for the sign-in, sign-up, reset and sign-out tests. It takes the server, the executor
// and the pumping from its base, then drops the base's tokens and hooks in its own session store.
// A test can so compare three places after a call: the static tokens of MyAPI, the entries in the
// fake secure storage, and the backend's own records.
class AuthCallsTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    // A signed-out device with its session store.
    MyAPI::_clearTokensForAccountChange();
    // The hook holds the address of a member, so it is good only while this fixture object lives.
    // It is set after the clearing above, which therefore cannot reach this store through the
    // hook.
    MyAPI::hooks().session = &store;
  }

  // Runs the executor until the future has its value, so a test can read an asynchronous call like
  // a plain one. A false from pump is recorded as a test failure.
  template <class T>
  T done(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // Each call begins an attempt of its own, which supersedes an earlier one still under way. A
  // test that needs two overlapping attempts has to call AuthCalls::signIn itself.
  DataOrFailure<> signIn(const std::string& email, const std::string& password) {
    return done(AuthCalls::signIn(MyAPI::beginAuthenticationAttempt(), email, password));
  }

  // A live (not revoked) session of the directory holding this access token.
  bool liveSession(const std::string& access) {
    // The lock is declared before the directory that uses it, so it is released only after the
    // directory is gone, and the whole search sees one state.
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    for (const Json& session : accounts.sessions()) {
      // The first session with this token decides, and one without a "revoked" field counts as
      // live. An unknown token ends in false as well, so a false alone does not prove a
      // revocation: check that the token was live before.
      if (session.value("access_token", "") == access) return !session.value("revoked", false);
    }
    return false;
  }
  // Returns a copy made under the lock. It is a snapshot: requests sent later do not show in it,
  // so call it after the step to be checked.
  Json authRecord() {
    auto lock = backend::lockState(server->serviceApi().state());
    return server->serviceApi().state().module(lock, backend::AuthRoutes::kRecord);
  }

  const backend::BackendSettings& settings() { return server->settings(); }

  // What the app shows of the account signed in now: a newcomer's own account, made today,
  // without credits or services.
  void expectNewcomer(const std::string& email, const std::string& clientId) {
    const DataOrFailure<AccountInfo> info = wait(getAccountInfo());
    // An ASSERT here leaves only this helper, not the test that called it; the test is marked
    // failed and runs on.
    ASSERT_TRUE(info.isSuccess()) << info.message().value_or("");
    EXPECT_EQ(info.data()->email(), email);
    EXPECT_EQ(info.data()->clientId(), clientId);
    EXPECT_EQ(info.data()->registrationProvider(), "email");
    EXPECT_EQ(info.data()->totalCredits(), "0.00");
    ASSERT_TRUE(info.data()->createdAt());
    // Only an upper bound: an account made two hours ago fails, while a creation time slightly
    // ahead of the local clock gives a negative age and passes.
    EXPECT_LT(time::SystemClock::instance().wallNow() - *info.data()->createdAt(), std::chrono::hours(1))
        << "made by the sign-up";
    // Free services are left out of the query, so the empty list says nothing about those.
    const DataOrFailure<ActiveServiceList> services = wait(getActiveServices({.includeFree = false}));
    ASSERT_TRUE(services.isSuccess()) << services.message().value_or("");
    EXPECT_TRUE(services.data()->empty()) << "a new account has no services";
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  // Must stay below storage and files: members are initialised in order of declaration, and this
  // initialiser reads both. The tests keep their own handle on storage to see what the store
  // wrote.
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
};

// One row of the sign-in table. An empty email or password falls back to the test account's, so a
// row names only what it changes.
struct SignInCase {
  const char* name;
  std::string email;     // empty: the test account's
  std::string password;  // empty: the test account's
  std::optional<backend::RouteFault> fault;
  std::optional<std::string> code;  // none: signed in
  // Without this, GoogleTest would print a failing parameter as raw bytes.
  friend void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }
};

class SignInTlsTest : public AuthCallsTlsTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInTlsTest, TheDirectoryDecides) {
  const SignInCase& c = GetParam();
  // The fault has to be in place before the sign-in below, which sends the request it is meant
  // for.
  if (c.fault) server->setFault("POST", "/sign-in", *c.fault);
  const std::string email = c.email.empty() ? settings().testAccountEmail : c.email;
  const std::string password = c.password.empty() ? settings().testAccountPassword : c.password;

  DataOrFailure<> r = signIn(email, password);

  // Both sides are optional, so a row without a code also demands that the result carries none.
  EXPECT_EQ(r.code(), c.code) << r.message().value_or("");
  if (!c.code) {
    ASSERT_TRUE(MyAPI::accessToken);
    EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), settings().testAccountClientId);
    EXPECT_TRUE(MyAPI::currentRefreshToken);
    EXPECT_TRUE(liveSession(*MyAPI::accessToken)) << "the backend issued the session";
    // A sign-in has to reach the storage as well as the memory, and the saved account is filed
    // under the client id with the account's own email, not the spelling typed in.
    EXPECT_EQ(storage->stored("access_token"), MyAPI::accessToken);
    const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
    EXPECT_EQ(saved[settings().testAccountClientId]["email"], settings().testAccountEmail);
  } else {
    // A refused or failed sign-in must leave no token behind, neither in memory nor in storage.
    EXPECT_FALSE(MyAPI::accessToken);
    EXPECT_FALSE(storage->stored("access_token"));
  }
}

// The padded, upper-case email must sign in to the same account. A wrong password and an unknown
// email give the same code. A 503 keeps its number as "http_503", while a dropped connection has
// no status and becomes "net_unreachable". The row names become part of the test names, so they
// have to be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInTlsTest,
    ::testing::Values(SignInCase{"Good", "", "", std::nullopt, std::nullopt},
                      SignInCase{"EmailInOtherCase", "  TESTER@korvel.test ", "", std::nullopt, std::nullopt},
                      SignInCase{"WrongPassword", "", "not-the-password", std::nullopt, "http_401"},
                      SignInCase{"UnknownEmail", "nobody@korvel.test", "", std::nullopt, "http_401"},
                      SignInCase{"ServerDown", "", "", backend::RouteFault{.status = 503}, "http_503"},
                      SignInCase{"ConnectionDropped", "", "", backend::RouteFault{.dropConnection = true},
                                 "net_unreachable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthCallsTlsTest, AWrongPasswordShowsTheCredentialsText) {
  DataOrFailure<> r = signIn(settings().testAccountEmail, "wrong");
  EXPECT_EQ(r.message(), "invalid_email_or_password");
}

TEST_F(AuthCallsTlsTest, ASupersededSignInCommitsNothingThoughTheBackendAnswered) {
  // Holds the answer back for 300 ms, which leaves time to begin a second attempt while the first
  // request is still open.
  server->setFault("POST", "/sign-in", {.delay = std::chrono::milliseconds(300)});
  const AuthenticationAttempt first = MyAPI::beginAuthenticationAttempt();
  auto pending = AuthCalls::signIn(first, settings().testAccountEmail, settings().testAccountPassword);
  // Waits until the request has arrived. Superseding earlier could stop the call before it was
  // sent, and the test would no longer cover a late answer.
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("POST", "/sign-in") == 1; }));
  // The returned attempt is not needed: beginning it is what makes `first` outdated.
  MyAPI::beginAuthenticationAttempt();

  DataOrFailure<> r = done(pending);

  EXPECT_EQ(r.code(), "auth_superseded");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(storage->stored("access_token"));
}

TEST_F(AuthCallsTlsTest, ASignUpMakesAnAccountThatSignsInAndATakenEmailIsRefused) {
  MyAPI::hooks().languageCode = [] { return std::string("de"); };
  // Here the password comes before the email, unlike in signIn, and is repeated at the end. The
  // arguments are all text, so the compiler would not catch a swap.
  DataOrFailure<> made =
      done(AuthCalls::signUp(MyAPI::beginAuthenticationAttempt(), "fresh-password", "fresh@korvel.test", "de",
                             "fresh-password"));
  ASSERT_TRUE(made.isSuccess()) << made.message().value_or("") << " " << made.code().value_or("");
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  EXPECT_FALSE(owner.empty());
  EXPECT_NE(owner, settings().testAccountClientId);
  const Json signups = authRecord()["signups"];
  ASSERT_EQ(signups.size(), 1u);
  EXPECT_EQ(signups[0]["language"], "en_us");
  EXPECT_EQ(signups[0]["platform"], "windows");
  expectNewcomer("fresh@korvel.test", owner);

  // Drops the tokens on the client only. The sign-in that follows has to succeed on what the
  // backend kept of the new account, and must lead to the same client id.
  MyAPI::_clearTokensForAccountChange();
  EXPECT_TRUE(signIn("fresh@korvel.test", "fresh-password").isSuccess());
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), owner);
  expectNewcomer("fresh@korvel.test", owner);

  // Needed for the last check of this test: the token of the sign-in above would otherwise still
  // be there after the refused sign-up.
  MyAPI::_clearTokensForAccountChange();
  DataOrFailure<> taken = done(AuthCalls::signUp(MyAPI::beginAuthenticationAttempt(), "pw-123456",
                                                 settings().testAccountEmail, "en", "pw-123456"));
  EXPECT_EQ(taken.code(), "email_taken");
  EXPECT_EQ(taken.message(), "email_already_registered");
  EXPECT_FALSE(MyAPI::accessToken);
}

TEST_F(AuthCallsTlsTest, SignUpFailuresFromTheBackend) {
  server->setFault("POST", "/signup", {.status = 500});
  DataOrFailure<> down =
      done(AuthCalls::signUp(MyAPI::beginAuthenticationAttempt(), "pw-123456", "x@korvel.test", "en", "pw-123456"));
  EXPECT_EQ(down.code(), "http_500");
  EXPECT_EQ(down.message(), "500_internal_server_error_unexpected_server_error");
  // Lets the next sign-up through to the real route, which has to refuse it because the two
  // passwords differ.
  server->clearFaults();

  DataOrFailure<> differ =
      done(AuthCalls::signUp(MyAPI::beginAuthenticationAttempt(), "other-pass", "x@korvel.test", "en", "pw-123456"));
  EXPECT_EQ(differ.code(), "http_400");
  EXPECT_FALSE(MyAPI::accessToken);
}

TEST_F(AuthCallsTlsTest, APasswordResetIsRecordedByTheBackend) {
  DataOrFailure<> r = done(AuthCalls::requestPasswordReset(settings().testAccountEmail));
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  const Json resets = authRecord()["password_resets"];
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0]["email"], settings().testAccountEmail);
  EXPECT_EQ(resets[0]["known"], true);

  server->setFault("POST", "/password-reset/request", {.status = 502});
  EXPECT_EQ(done(AuthCalls::requestPasswordReset(settings().testAccountEmail)).message(),
            "server_temporarily_unavailable");
  // Removes the 502 first, so the next request can only meet the dropped connection.
  server->clearFaults();
  server->setFault("POST", "/password-reset/request", {.dropConnection = true});
  EXPECT_EQ(done(AuthCalls::requestPasswordReset(settings().testAccountEmail)).message(),
            "no_connection_to_korvelvpn");
}

TEST_F(AuthCallsTlsTest, ASignOutRevokesTheSessionItSignedIn) {
  ASSERT_TRUE(signIn(settings().testAccountEmail, settings().testAccountPassword).isSuccess());
  // Copied before the sign-out, which clears the static token; the session is looked up by this
  // copy afterwards.
  const std::string access = *MyAPI::accessToken;
  // Shows that the directory knows the token, so the false after the sign-out means revoked and
  // not merely unknown.
  ASSERT_TRUE(liveSession(access));

  DataOrFailure<> out = done(MyAPI::logout());

  ASSERT_TRUE(out.isSuccess()) << out.message().value_or("");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(liveSession(access)) << "the backend revoked it";
  EXPECT_FALSE(storage->stored("access_token"));
}

TEST_F(AuthCallsTlsTest, ASignOutTheBackendRefusesKeepsTheUserSignedIn) {
  ASSERT_TRUE(signIn(settings().testAccountEmail, settings().testAccountPassword).isSuccess());
  const std::string access = *MyAPI::accessToken;
  server->setFault("POST", "/logout", {.status = 503});
  DataOrFailure<> out = done(MyAPI::logout());
  EXPECT_FALSE(out.isSuccess());
  // The local session goes only once the backend has accepted the sign-out. After the 503 the same
  // token must still be in memory and in storage.
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(storage->stored("access_token"), access);
}


// The backend's refresh of a session, asked of its route module directly (the fixture route
// table still answers "/refresh-token" for the tests that refresh made-up tokens).
TEST_F(AuthCallsTlsTest, TheBackendRefreshRotatesTheTokensOfItsSessions) {
  backend::AuthRoutes routes(settings());
  auto refresh = [&](const std::string& token) {
    backend::ReceivedRequest request;
    request.method = "POST";
    request.route = "/refresh-token";
    // The token travels as a cookie behind another one, so the route has to pick it out by name.
    request.headers = {{"Cookie", "theme=dark; refresh_token=" + token}};
    return routes.answer(request, server->serviceApi().state()).value();
  };
  ASSERT_TRUE(signIn(settings().testAccountEmail, settings().testAccountPassword).isSuccess());
  // These refreshes bypass the client, so MyAPI keeps the tokens of the sign-in; the rotated ones
  // are found only in the answers.
  const std::string access = *MyAPI::accessToken;
  const std::string issued = *MyAPI::currentRefreshToken;

  const backend::BackendAnswer first = refresh(issued);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  const std::string rotated = first.body["data"]["refresh_token"];
  const std::string newAccess = first.body["data"]["access_token"];
  EXPECT_NE(rotated, issued);
  EXPECT_NE(newAccess, access);
  EXPECT_EQ(MyAPI::_accessTokenOwner(newAccess), settings().testAccountClientId);
  EXPECT_TRUE(liveSession(newAccess));
  EXPECT_FALSE(liveSession(access)) << "the old access token stops working";
  EXPECT_EQ(refresh(issued).status, 401) << "the old refresh token stops working";
  // Tried after the old token was refused, which shows that a replay of the old token does not end
  // the session.
  EXPECT_EQ(refresh(rotated).status, 200);
  EXPECT_EQ(refresh("rt-never-issued").status, 401);

  // The fixture session keeps the fixture's tokens, so every run that starts from them goes on.
  const backend::BackendAnswer fixture = refresh("rt-fixture-0002");
  ASSERT_EQ(fixture.status, 200);
  EXPECT_EQ(fixture.body["data"]["refresh_token"], "rt-fixture-0002");
  EXPECT_EQ(refresh("rt-fixture-0002").body["data"]["access_token"], fixture.body["data"]["access_token"]);
}

}  // namespace
}  // namespace korvel::app
