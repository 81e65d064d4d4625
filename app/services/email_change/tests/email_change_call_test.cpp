// The e-mail change transport and the token adoption on virtual time over a scripted
// backend: which 401 answers are refreshed and repeated, a signed-out device sends nothing,
// no reply is "network"; the adoption commits through the session store, keeps the account
// revision, never takes another owner's token and gives up when the session moved on.

#include <gtest/gtest.h>

#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/email_change/email_change_api_gateway.h"
#include "app/services/token_refresh/token_refresh.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using json::Json;
using Reply = std::pair<Json, std::optional<int>>;

// Each test starts signed in as "u1" with the refresh token "r1". Requests pass through the real
// transport to the scripted backend, and tests compare the fake's request log with the tokens held
// in memory and in the store.
class EmailChangeCallTest : public testing::AccountTestWorld {
 protected:
  // The access member has its value before this body runs, since member initializers come first,
  // even though it is declared further down.
  EmailChangeCallTest() { signIn(access, std::string("r1")); }
  ~EmailChangeCallTest() override { TokenRefresh::reset(); }

  // Goes past the gateway, so a test sees the raw body and status before they are turned into a
  // result.
  Reply call(const std::string& method, const std::string& path, std::optional<Json> data = std::nullopt) {
    return await(MyAPI::emailChangeCall(method, path, std::move(data)));
  }
  // The e-mail change requests sent (the endpoint's health checks left out).
  std::vector<http::FakeRequest> calls() const {
    std::vector<http::FakeRequest> out;
    for (const http::FakeRequest& r : fake->requests()) {
      // Matches by substring, so the steps below the endpoint, such as "/start" and "/confirm",
      // are counted too.
      if (r.url.find("/account/email-change") != std::string::npos) out.push_back(r);
    }
    return out;
  }
  std::size_t sent() const { return calls().size(); }

  const std::string access = token("u1", "a");
};

// One 401 body and whether it should lead to a refresh. The name becomes the suffix of the
// generated test, so it must be unique and made of characters valid in a test name.
struct RefreshCase {
  const char* name;
  Json body;
  bool refreshes;
};

class EmailChangeRefreshTest : public EmailChangeCallTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(EmailChangeRefreshTest, A401IsRefreshedAndRepeatedUnlessItNamesItsReason) {
  // The token the refresh will hand out. It differs from the one signed in with, so the repeated
  // request's header shows which of the two was used.
  refreshed = token("u1", "b");
  // The first request gets the 401 and later ones get the success. A wrongly repeated request
  // would therefore show up as a 200 in the cases that expect no refresh.
  fake->once("GET", url("/account/email-change"), http::FakeReply::json(401, GetParam().body));
  fake->on("GET", url("/account/email-change"), success({{"email", "u1@mail.test"}}));
  const Reply reply = call("GET", "");
  if (GetParam().refreshes) {
    EXPECT_EQ(reply.second, 200);
    EXPECT_EQ(refreshes, 1);
    // Has to be an assertion that stops the test, because the next line reads the second request.
    ASSERT_EQ(sent(), 2u);
    EXPECT_EQ(calls()[1].headers.value("Authorization"), "Bearer " + *refreshed) << "repeated with the new token";
  } else {
    EXPECT_EQ(reply.second, 401);
    EXPECT_EQ(reply.first, GetParam().body) << "returned as it is";
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(sent(), 1u);
  }
}

// The first two rows have no code or an unlisted one and must refresh. The other four cover the
// codes the transport returns without a refresh, so a code added there needs a row here.
INSTANTIATE_TEST_SUITE_P(
    Answers, EmailChangeRefreshTest,
    ::testing::Values(RefreshCase{"Plain", Json{{"message", "expired"}}, true},
                      RefreshCase{"OtherCode", Json{{"error_code", "token_expired"}}, true},
                      RefreshCase{"InvalidCode", Json{{"error_code", "invalid_code"}}, false},
                      RefreshCase{"InvalidPassword", Json{{"error_code", "invalid_password"}}, false},
                      RefreshCase{"ProviderReauth", Json{{"error_code", "provider_reauth_required"}}, false},
                      RefreshCase{"SessionConfirmation", Json{{"error_code", "session_confirmation_required"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailChangeCallTest, AFailedRefreshAsksToConfirmTheSession) {
  // Every attempt would get this 401, and no new token is set up for the refresh, so the refresh
  // fails.
  fake->on("POST", url("/account/email-change/start"), http::FakeReply::json(401, Json{{"message", "expired"}}));
  const Reply reply = call("POST", "/start", Json{{"new_email", "x@y.test"}});
  EXPECT_EQ(reply.second, 401);
  // This body is made by the transport itself; the backend's "expired" message is not passed on.
  EXPECT_EQ(reply.first, (Json{{"error_code", "session_confirmation_required"}}));
  EXPECT_EQ(sent(), 1u) << "no repeat without new tokens";
}

TEST_F(EmailChangeCallTest, ASignedOutDeviceSendsNothing) {
  // Without an access token the transport answers with its own 401 before building a request. That
  // answer carries a code which rules out a refresh, so nothing else is sent either.
  MyAPI::_clearTokensForAccountChange();
  const EmailChangeResult<EmailChangeState> state = await(EmailChangeApiGateway().state());
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.failure().errorCode, "session_confirmation_required");
  EXPECT_EQ(sent(), 0u);
}

TEST_F(EmailChangeCallTest, NoReplyIsANetworkFailureAndABodyIsSentAsJson) {
  // A connection error carries no response, so the transport returns no status and the gateway
  // reads that as "network".
  fake->on("POST", url("/account/email-change/start"), http::FakeReply::failure(http::FailureKind::connectionError));
  const EmailChangeResult<EmailChangeChallenge> started =
      await(EmailChangeApiGateway().start("en", "new@mail.test", std::string(""), "profile"));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.failure().errorCode, "network");
  // Only a lower bound is checked, as the number of attempts is not the point here. It must hold
  // before the first request is read below.
  ASSERT_GE(sent(), 1u);
  // Parsed before comparing, so the order of the keys in the sent text does not matter.
  EXPECT_EQ(Json::parse(calls()[0].body), (Json{{"new_email", "new@mail.test"}, {"language", "en"}, {"source", "profile"}}))
      << "an empty password is not sent";
}

TEST_F(EmailChangeCallTest, ASuccessNeedsTheEnvelopeAndAChallenge) {
  // Two incomplete successes, one per pass of the loop: first a challenge id without the "status"
  // and "data" envelope, then an envelope without a challenge id. The first fails the shared
  // success check, the second the reading of the challenge.
  fake->once("POST", url("/account/email-change/start"), http::FakeReply::json(200, Json{{"challenge_id", "ec-1"}}));
  fake->on("POST", url("/account/email-change/start"), success({{"expires_in", 900}}));
  EmailChangeApiGateway gateway;
  for (int i = 0; i < 2; ++i) {
    const auto started = await(gateway.start("en", "new@mail.test", std::string("pw"), "profile"));
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.failure().errorCode, "error");
  }
}

// ----- the adoption -----

TEST_F(EmailChangeCallTest, AdoptedTokensAreStoredWithoutAnAccountChange) {
  const int revision = MyAPI::accountRevision().value();
  // Begun before the adoption, so that the test can see it go stale. The revision above is read
  // early for the opposite reason: it must not move.
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  // The address in the token's claims is what the saved session is expected to show at the end.
  const std::string next = jwt(Json{{"client_id", "u1"}, {"email", "new@mail.test"}});
  EXPECT_TRUE(await(MyAPI::adoptEmailChangeTokens(next, std::string("r2"))));
  EXPECT_FALSE(attempt.isCurrent()) << "new tokens make a running sign-in attempt stale";
  EXPECT_EQ(MyAPI::accessToken, next);
  EXPECT_EQ(MyAPI::currentRefreshToken, "r2");
  EXPECT_EQ(MyAPI::accountRevision().value(), revision) << "the same account";
  EXPECT_EQ(storage->stored("access_token"), next);
  EXPECT_EQ(storage->stored("refresh_token"), "r2");
  // A missing entry is read as an empty object, so it fails the comparison below instead of the
  // parse.
  const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
  EXPECT_EQ(saved["u1"], (Json{{"email", "new@mail.test"}, {"access", next}, {"refresh", "r2"}}));
}

TEST_F(EmailChangeCallTest, WithoutANewRefreshTokenTheHeldOneIsKept) {
  const std::string next = jwt(Json{{"client_id", "u1"}});
  EXPECT_TRUE(await(MyAPI::adoptEmailChangeTokens(next, std::string(""))));
  EXPECT_EQ(MyAPI::currentRefreshToken, "r1");
  EXPECT_EQ(storage->stored("refresh_token"), "r1");
  const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
  EXPECT_EQ(saved["u1"]["email"], "u1") << "no e-mail claim: the owner";

  // Clears only the copy in memory. The store still holds "r1", so finding it again afterwards
  // proves that it was read from there.
  MyAPI::currentRefreshToken.reset();
  // The extra claim makes this token differ from the one adopted before.
  const std::string third = jwt(Json{{"client_id", "u1"}, {"n", 3}});
  EXPECT_TRUE(await(MyAPI::adoptEmailChangeTokens(third, std::nullopt)));
  EXPECT_EQ(MyAPI::currentRefreshToken, "r1") << "read from the store";
}

TEST_F(EmailChangeCallTest, AnotherOwnersTokenIsNeverAdopted) {
  EXPECT_FALSE(await(MyAPI::adoptEmailChangeTokens(token("u2"), std::string("r9"))));
  // Memory and store are checked separately, since a refusal must leave both as they were.
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(storage->stored("access_token"), access);
  EXPECT_FALSE(await(MyAPI::adoptEmailChangeTokens("", std::string("r9")))) << "an empty token";
}

TEST_F(EmailChangeCallTest, ASignOutWhileTheConfirmIsInFlightAdoptsNothing) {
  const std::string next = jwt(Json{{"client_id", "u1"}, {"email", "new@mail.test"}});
  // The reply takes two seconds of virtual time and the sign-out comes after one, so the request
  // is under way when its session ends.
  fake->on("POST", url("/account/email-change/confirm"),
           success({{"email", "new@mail.test"}, {"access_token", next}, {"refresh_token", "r2"}}).after(std::chrono::seconds(2)));
  toolkit::async::Future<EmailChangeResult<EmailChangeConfirmed>> confirming =
      EmailChangeApiGateway().confirm("ec-1", "123456");
  executor.advance(std::chrono::seconds(1));
  MyAPI::_clearTokensForAccountChange();
  storage->seed("access_token", "");
  const EmailChangeResult<EmailChangeConfirmed> confirmed = await(confirming);
  ASSERT_FALSE(confirmed.ok()) << "the request belonged to the session that ended";
  // The transport reports a request whose account scope was superseded as no reply, so the tokens
  // in the answer never reach the adoption.
  EXPECT_EQ(confirmed.failure().errorCode, "network");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_NE(storage->stored("access_token"), next);
}

TEST_F(EmailChangeCallTest, AConfirmWithoutTokensIsAFailureAndAdoptsNothing) {
  fake->on("POST", url("/account/email-change/confirm"), success({{"email", "new@mail.test"}, {"access_token", ""}}));
  const auto confirmed = await(EmailChangeApiGateway().confirm("ec-1", "123456"));
  ASSERT_FALSE(confirmed.ok());
  EXPECT_EQ(confirmed.failure().errorCode, "error");
  // The gateway rejects the reply before calling the adoption, so the session keeps its earlier
  // token.
  EXPECT_EQ(MyAPI::accessToken, access);
}

TEST_F(EmailChangeCallTest, ARefusedAdoptionStillReportsTheChange) {
  // Counted so that the success below cannot come from skipping the adoption.
  int adoptions = 0;
  // The real transport is kept and only the adoption is replaced, by one that refuses.
  EmailChangeApiGateway gateway(
      [](std::string method, std::string path, std::optional<Json> data) {
        return MyAPI::emailChangeCall(std::move(method), std::move(path), std::move(data));
      },
      [&adoptions](std::string, std::optional<std::string> refresh) {
        ++adoptions;
        EXPECT_FALSE(refresh) << "a refresh token that is not a text is not taken";
        return toolkit::async::makeReadyFuture(false);
      });
  fake->on("POST", url("/account/email-change/confirm"),
           success({{"email", "new@mail.test"}, {"access_token", "t"}, {"refresh_token", 5}}));
  const auto confirmed = await(gateway.confirm("ec-1", "123456"));
  ASSERT_TRUE(confirmed.ok());
  EXPECT_EQ(adoptions, 1);
}

}  // namespace
}  // namespace korvel::app
