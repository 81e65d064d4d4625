// The sign-in, sign-up and reset calls on virtual time over a scripted transport: what an
// attempt commits, what a stale one leaves alone, and the codes and texts of every failure.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/auth/auth_calls.h"
#include "app/services/auth/auth_failures.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

// Adds sign-in replies and request lookup to the shared account world, whose fake transport,
// storage, clock and record of hook calls the tests below read.
class AuthCallsTest : public testing::AccountTestWorld {
 protected:
  // The refresh token is a Json value rather than a string, so a test could also answer with a
  // value that is not text.
  static http::FakeReply signedInReply(const std::string& access, const Json& refresh = "r-new") {
    return success(Json{{"token", access}, {"refresh_token", refresh}});
  }
  // The call's own request (the client may have sent others first).
  const http::FakeRequest& sent(const std::string& path) const {
    const auto& all = fake->requests();
    auto it = std::find_if(all.begin(), all.end(), [&](const http::FakeRequest& r) { return r.url == url(path); });
    EXPECT_NE(it, all.end()) << path;
    return it != all.end() ? *it : all.back();
  }
  // Parsing the body makes the comparisons independent of key order and spacing.
  Json sentBody(const std::string& path) const { return Json::parse(sent(path).body); }
};

TEST_F(AuthCallsTest, ASignInCommitsItsTokensAndRaisesTheRevisionOnce) {
  const std::string access = token("u7", "new");
  fake->on("POST", url("/sign-in"), signedInReply(access));
  // The revision is read before the attempt begins, so the later check for exactly one more covers
  // the whole sign-in and not just the commit.
  const int revision = MyAPI::accountRevision().value();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();

  DataOrFailure<> r = await(AuthCalls::signIn(attempt, "u7@mail.test", "secret"));

  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("") << " " << r.code().value_or("");
  EXPECT_EQ(sentBody("/sign-in"), (Json{{"email", "u7@mail.test"}, {"password", "secret"}}));
  EXPECT_FALSE(sent("/sign-in").headers.value("Authorization")) << "an attempt sends no Authorization";
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(MyAPI::currentRefreshToken, "r-new");
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_TRUE(attempt.committed());
  EXPECT_TRUE(attempt.completed());
  EXPECT_TRUE(attempt.isCurrent()) << "an attempt stays current across its own commit";
  EXPECT_EQ(attempt.revision(), revision + 1);
  EXPECT_EQ(attempt.refreshToken(), "r-new");
  EXPECT_EQ(storage->stored("access_token"), access);
  EXPECT_EQ(storage->stored("refresh_token"), "r-new");
  const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
  // The account is saved under the id carried in the token, "u7" here, with the access token that
  // was just committed.
  EXPECT_EQ(saved["u7"]["email"], "u7@mail.test");
  EXPECT_EQ(saved["u7"]["access"], access);
  // Comparing the whole list proves that the hook ran once and that no other recorded call was
  // made.
  EXPECT_EQ(calls, (std::vector<std::string>{"afterSignIn"}));
}

TEST_F(AuthCallsTest, AnAnswerWithoutRefreshTokenDeletesTheStoredOne) {
  // An earlier session is needed, so that there is a stored refresh token to delete.
  signIn(token("u1"), "r-old");
  const std::string access = token("u2");
  // An empty refresh token counts as none. Keeping "r-old" would leave the access token of u2
  // beside the refresh token of u1.
  fake->on("POST", url("/sign-in"), success(Json{{"token", access}, {"refresh_token", ""}}));
  DataOrFailure<> r = await(AuthCalls::signIn(MyAPI::beginAuthenticationAttempt(), "u2@mail.test", "pw"));
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_FALSE(MyAPI::currentRefreshToken);
  EXPECT_FALSE(storage->stored("refresh_token"));
}

TEST_F(AuthCallsTest, ATokenWithoutClientIdIsCommittedWithoutASavedAccount) {
  // This token holds an e-mail but no client id, so the session can be committed while there is no
  // id to save the account under.
  const std::string access = jwt(Json{{"email", "x@mail.test"}});
  fake->on("POST", url("/sign-in"), signedInReply(access));
  DataOrFailure<> r = await(AuthCalls::signIn(MyAPI::beginAuthenticationAttempt(), "x@mail.test", "pw"));
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_FALSE(storage->stored("saved_account_sessions"));
}

// What makes a running sign-in stale while its request is on the way.
struct StaleCase {
  const char* name;
  // Runs halfway through the request and may change the attempt, the tokens or the generation.
  std::function<void(AuthenticationAttempt&)> meanwhile;
  // GoogleTest finds this function by its name and prints the case's name instead of its raw
  // bytes.
  friend void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }
};

class StaleSignInTest : public AuthCallsTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleSignInTest, AStaleAttemptNeverStoresItsTokens) {
  // With a session already in place, a token wrongly stored by the late answer would show up as a
  // change.
  signIn(token("u1", "old"), "r1");
  fake->on("POST", url("/sign-in"), signedInReply(token("u2")).after(2s));
  const int revision = MyAPI::accountRevision().value();
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  auto pending = AuthCalls::signIn(attempt, "u2@mail.test", "pw");
  // The answer is due after two seconds, so at one second the request is sent and still waiting
  // when the case's event happens.
  executor.advance(1s);
  GetParam().meanwhile(attempt);
  // These are read after the event, because some events change the token or the revision
  // themselves; what is tested is that the late answer changes nothing more.
  const std::optional<std::string> tokenNow = MyAPI::accessToken;
  const int revisionNow = MyAPI::accountRevision().value();

  DataOrFailure<> r = await(pending);

  EXPECT_EQ(r.code(), "auth_superseded");
  // The angle brackets show that the text went through the translation of the test world; a bare
  // key would appear without them.
  EXPECT_EQ(r.message(), "<session_expired_sign_in_again>");
  EXPECT_EQ(MyAPI::accessToken, tokenNow);
  EXPECT_EQ(MyAPI::accountRevision().value(), revisionNow);
  // Not an exact comparison, since the events differ in whether they raise the revision.
  EXPECT_GE(revisionNow, revision);
  EXPECT_FALSE(attempt.committed());
  EXPECT_NE(storage->stored("access_token"), token("u2"));
  EXPECT_FALSE(storage->stored("saved_account_sessions"));
  // The hook that follows a sign-in must not run either, as the app would then act on a session
  // that was never committed.
  EXPECT_TRUE(std::find(calls.begin(), calls.end(), "afterSignIn") == calls.end());
}

// The attempt goes stale in four ways: it is replaced, it is cancelled, the access token changes
// under it, or the account is signed out.
INSTANTIATE_TEST_SUITE_P(
    Meanwhile, StaleSignInTest,
    ::testing::Values(StaleCase{"ANewerAttempt", [](AuthenticationAttempt&) { MyAPI::beginAuthenticationAttempt(); }},
                      StaleCase{"TheScreenLeft", [](AuthenticationAttempt& a) { a.cancel(); }},
                      StaleCase{"ATokenRefresh", [](AuthenticationAttempt&) { MyAPI::accessToken = "h.rotated.s"; }},
                      StaleCase{"ASignOut",
                                [](AuthenticationAttempt&) {
                                  // These two steps sign out without the logout request, which has
                                  // a test of its own at the end.
                                  MyAPI::authenticationGeneration().raise();
                                  MyAPI::_clearTokensForAccountChange();
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthCallsTest, TheFirstOfTwoAttemptsCommitsNothingEvenWhenItsAnswerComesFirst) {
  // The first attempt's answer comes back first.
  fake->setHandler([](const http::FakeRequest& r) {
    const bool first = Json::parse(r.body).value("email", "") == "first@mail.test";
    return first ? signedInReply(token("first")).after(1s) : signedInReply(token("second")).after(3s);
  });
  const AuthenticationAttempt first = MyAPI::beginAuthenticationAttempt();
  auto a = AuthCalls::signIn(first, "first@mail.test", "pw");
  const AuthenticationAttempt second = MyAPI::beginAuthenticationAttempt();
  auto b = AuthCalls::signIn(second, "second@mail.test", "pw");
  EXPECT_FALSE(first.isCurrent());

  // Waiting for the first call alone leaves the second answer still on its way, so the empty
  // access token checked next shows what the first answer did.
  EXPECT_EQ(await(a).code(), "auth_superseded");
  EXPECT_FALSE(MyAPI::accessToken) << "the first answer came back and changed nothing";
  EXPECT_TRUE(await(b).isSuccess());
  EXPECT_EQ(MyAPI::accessToken, token("second"));
  EXPECT_EQ(storage->stored("access_token"), token("second"));
}

TEST_F(AuthCallsTest, AStaleAttemptSendsNothing) {
  const AuthenticationAttempt stale = MyAPI::beginAuthenticationAttempt();
  // The new attempt itself is not needed; beginning it is what makes the one above stale.
  MyAPI::beginAuthenticationAttempt();
  EXPECT_EQ(await(AuthCalls::signIn(stale, "a@mail.test", "pw")).code(), "auth_superseded");
  EXPECT_EQ(await(AuthCalls::signUp(stale, "pw", "a@mail.test", "en", "pw")).code(), "auth_superseded");
  // Both calls must stop at their first check, before the client is asked to send.
  EXPECT_TRUE(fake->requests().empty());
}

TEST_F(AuthCallsTest, LeavingAfterTheCommitKeepsTheSession) {
  const std::string access = token("u3");
  fake->on("POST", url("/sign-in"), signedInReply(access));
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  ASSERT_TRUE(await(AuthCalls::signIn(attempt, "u3@mail.test", "pw")).isSuccess());
  // The cancel comes after the commit, as when a screen closes once its sign-in has succeeded, and
  // must then have no effect on the attempt.
  MyAPI::_cancelAuthenticationAttempt(attempt);
  EXPECT_FALSE(attempt.cancelled());
  EXPECT_EQ(MyAPI::accessToken, access);
}

// One scripted reply with the code and text it must lead to; the sign-in and the sign-up tests
// both use this type.
struct FailureCase {
  const char* name;
  http::FakeReply reply;
  std::string code;
  std::string message;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class SignInFailureTest : public AuthCallsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignInFailureTest, AFailedSignInCarriesItsCodeAndLeavesTheSessionAlone) {
  fake->on("POST", url("/sign-in"), GetParam().reply);
  // Together with the token and storage checks below, this shows that a failed sign-in leaves no
  // trace in the session.
  const int revision = MyAPI::accountRevision().value();
  DataOrFailure<> r = await(AuthCalls::signIn(MyAPI::beginAuthenticationAttempt(), "a@mail.test", "pw"));
  EXPECT_EQ(r.code(), GetParam().code);
  EXPECT_EQ(r.message(), GetParam().message);
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision);
  EXPECT_FALSE(storage->stored("access_token"));
}

using K = http::FailureKind;
using C = http::FailureCause;

// The cases follow the three branches of the mapping: an error status gives "http_", no status
// gives "net_", and a 200 without a usable token gives "rejected". The "nope" of the 401 is not
// shown, while a rejected answer does show its message. TokenNotText claims success but holds the
// number 5 as its token, so it is rejected with its message "odd".
INSTANTIATE_TEST_SUITE_P(
    Answers, SignInFailureTest,
    ::testing::Values(
        FailureCase{"WrongPassword", http::FakeReply::json(401, Json{{"status", "error"}, {"message", "nope"}}),
                    "http_401", "<invalid_email_or_password>"},
        FailureCase{"ServerError", http::FakeReply::text(500, "boom"), "http_500",
                    "<500_internal_server_error_unexpected_server_error>"},
        FailureCase{"Gateway", http::FakeReply::text(503, ""), "http_503", "<server_temporarily_unavailable>"},
        FailureCase{"TimedOut", http::FakeReply::failure(K::connectTimeout), "net_timedOut",
                    "<connection_timeout_please_try_again>"},
        FailureCase{"NoName", http::FakeReply::failure(K::connectionError, C::hostLookup), "net_hostLookupFailed",
                    "<network_host_lookup_failed>"},
        FailureCase{"Refused", http::FakeReply::failure(K::connectionError, C::socket, "Connection refused", 111),
                    "net_connectionRefused", "<network_connection_filtered>"},
        FailureCase{"Certificate", http::FakeReply::failure(K::badCertificate), "net_certificateRejected",
                    "<network_certificate_rejected>"},
        FailureCase{"NotASuccess", http::FakeReply::json(200, Json{{"status", "error"}, {"message", "Try later"}}),
                    "rejected", "Try later"},
        FailureCase{"NotASuccessNoMessage", http::FakeReply::json(200, Json{{"status", "pending"}}), "rejected",
                    "<unexpected_error>"},
        FailureCase{"TokenNotText",
                    http::FakeReply::json(200, Json{{"status", "success"}, {"message", "odd"}, {"data", {{"token", 5}}}}),
                    "rejected", "odd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthCallsTest, TokensThatCannotBeStoredGiveSessionPersistenceFailed) {
  // Without the session hook the tokens cannot be stored, yet the attempt stays current, so the
  // failure is about persistence and not "auth_superseded".
  MyAPI::hooks().session = nullptr;
  fake->on("POST", url("/sign-in"), signedInReply(token("u9")));
  DataOrFailure<> r = await(AuthCalls::signIn(MyAPI::beginAuthenticationAttempt(), "u9@mail.test", "pw"));
  EXPECT_EQ(r.code(), "session_persistence_failed");
  EXPECT_EQ(r.message(), "<unexpected_error>");
  EXPECT_FALSE(MyAPI::accessToken);
}

TEST_F(AuthCallsTest, SignUpSendsTheFormAndCommitsLikeASignIn) {
  const std::string access = token("c-2001");
  fake->on("POST", url("/signup"), signedInReply(access));
  // The confirmation and the password differ on purpose here: with equal values, swapping the two
  // fields would go unnoticed.
  DataOrFailure<> r =
      await(AuthCalls::signUp(MyAPI::beginAuthenticationAttempt(), "pw-confirm", "new@mail.test", "ru", "pw-1"));
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  const Json body = sentBody("/signup");
  EXPECT_EQ(body["username"], "new@mail.test");
  EXPECT_EQ(body["new_password"], "pw-1");
  EXPECT_EQ(body["confirm_password"], "pw-confirm");
  EXPECT_EQ(body["language"], "ru_ru");
  EXPECT_EQ(body["platform"], "windows");
  EXPECT_FALSE(body.contains("install_attribution")) << "nothing waits to be reported";
  EXPECT_EQ(MyAPI::accessToken, access);
}

// "de" and the empty code stand for the languages without a mapping of their own.
TEST(SignUpLanguage, MapsTheAppLanguageToTheWireForm) {
  EXPECT_EQ(AuthCalls::signUpLanguage("ru"), "ru_ru");
  EXPECT_EQ(AuthCalls::signUpLanguage("en"), "en_us");
  EXPECT_EQ(AuthCalls::signUpLanguage("zh"), "zh_cn");
  EXPECT_EQ(AuthCalls::signUpLanguage("de"), "en_us");
  EXPECT_EQ(AuthCalls::signUpLanguage(""), "en_us");
}

TEST(EmailTaken, RecognisesTheMessageInAnyCase) {
  EXPECT_TRUE(AuthCalls::isEmailTakenResponse(Json{{"message", "This e-mail is ALREADY REGISTERED"}}));
  // The same two words in the other order must not match, because the phrase is searched for as a
  // whole.
  EXPECT_FALSE(AuthCalls::isEmailTakenResponse(Json{{"message", "registered already"}}));
  EXPECT_FALSE(AuthCalls::isEmailTakenResponse(Json{{"message", 4}}));
  // The phrase is there, but the body is bare text and not an object with a "message".
  EXPECT_FALSE(AuthCalls::isEmailTakenResponse(Json("already registered")));
}

// Runs separately from the sign-in failures because sign-up maps some of the same answers to other
// texts.
class SignUpFailureTest : public AuthCallsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignUpFailureTest, AFailedSignUpCarriesItsCode) {
  fake->on("POST", url("/signup"), GetParam().reply);
  DataOrFailure<> r = await(AuthCalls::signUp(MyAPI::beginAuthenticationAttempt(), "pw", "a@mail.test", "en", "pw"));
  EXPECT_EQ(r.code(), GetParam().code);
  EXPECT_EQ(r.message(), GetParam().message);
  EXPECT_FALSE(MyAPI::accessToken);
}

// Two 400 answers differ just in their message, and only the one with the phrase becomes
// "email_taken", with its key left untranslated. The 401 gives the expired-token text here, where
// a sign-in gives the wrong-password text.
INSTANTIATE_TEST_SUITE_P(
    Answers, SignUpFailureTest,
    ::testing::Values(
        FailureCase{"Taken", http::FakeReply::json(400, Json{{"status", "error"}, {"message", "Email Already Registered"}}),
                    "email_taken", "email_already_registered"},
        FailureCase{"OtherBadRequest", http::FakeReply::json(400, Json{{"status", "error"}, {"message", "short"}}),
                    "http_400", "<400_bad_request_incorrect_or_missing_parameters>"},
        FailureCase{"Unauthorized", http::FakeReply::text(401, ""), "http_401",
                    "<401_unauthorized_invalid_or_expired_token>"},
        FailureCase{"TimedOut", http::FakeReply::failure(K::receiveTimeout), "net_timedOut",
                    "<connection_timeout_please_try_again>"},
        FailureCase{"NotASuccess", http::FakeReply::json(200, Json{{"status", "error"}, {"message", "closed"}}),
                    "rejected", "closed"}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no code field, unlike in FailureCase, because the test expects none for any reset
// answer.
struct ResetCase {
  const char* name;
  http::FakeReply reply;
  std::optional<std::string> message;  // none: success
  friend void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }
};

class PasswordResetTest : public AuthCallsTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(PasswordResetTest, AnswersMapToTheResetsTexts) {
  fake->on("POST", url("/password-reset/request"), GetParam().reply);
  DataOrFailure<> r = await(AuthCalls::requestPasswordReset("a@mail.test"));
  // Both sides are optional, so this one comparison covers success, which has no message, as well
  // as each failure text.
  EXPECT_EQ(r.message(), GetParam().message);
  EXPECT_FALSE(r.code()) << "a reset failure carries no code";
  EXPECT_EQ(sentBody("/password-reset/request"), (Json{{"email", "a@mail.test"}}));
  EXPECT_FALSE(sent("/password-reset/request").headers.value("Authorization"));
  EXPECT_FALSE(MyAPI::accessToken);
}

// "Unknown address" is shown because a 400 may use its own message; the 502 has one too, but gets
// the text of its status. A 400 or 500 without a message falls back to the status text as well.
INSTANTIATE_TEST_SUITE_P(
    Answers, PasswordResetTest,
    ::testing::Values(
        ResetCase{"Sent", http::FakeReply::json(200, Json{{"status", "success"}}), std::nullopt},
        ResetCase{"NotASuccess", http::FakeReply::json(200, Json{{"status", "error"}, {"message", "later"}}), "later"},
        ResetCase{"BadRequestNoMessage", http::FakeReply::json(400, Json{{"status", "error"}}),
                  "<400_bad_request_incorrect_or_missing_parameters>"},
        ResetCase{"BadRequestMessage", http::FakeReply::json(400, Json{{"message", "Unknown address"}}),
                  "Unknown address"},
        ResetCase{"ServerErrorNoMessage", http::FakeReply::text(500, ""),
                  "<500_internal_server_error_unexpected_server_error>"},
        ResetCase{"BadGateway", http::FakeReply::json(502, Json{{"message", "ignored"}}),
                  "<server_temporarily_unavailable>"},
        ResetCase{"NoName", http::FakeReply::failure(K::connectionError, C::hostLookup),
                  "<network_host_lookup_failed>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the real logout call, with its own request, while the sign-in is still waiting for
// an answer.
TEST_F(AuthCallsTest, ASignOutWhileASignInWaitsLeavesTheUserSignedOut) {
  signIn(token("u1"), "r1");
  fake->on("POST", url("/sign-in"), signedInReply(token("u2")).after(2s));
  fake->on("POST", url("/logout"), http::FakeReply::json(200, Json{{"status", "success"}}));
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  auto signingIn = AuthCalls::signIn(attempt, "u2@mail.test", "pw");
  executor.advance(1s);

  // The logout reply has no delay and the sign-in's answer is still a second away, so the sign-out
  // finishes first.
  ASSERT_TRUE(await(MyAPI::logout()).isSuccess());
  EXPECT_FALSE(attempt.isCurrent()) << "a sign-out makes every running attempt stale";
  EXPECT_EQ(await(signingIn).code(), "auth_superseded");
  // Checked after the sign-in has ended, so a late commit of u2's token would be caught here or in
  // storage.
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(storage->stored("access_token"));
}

}  // namespace
}  // namespace korvel::app
