#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/api/tests/account_test_world.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

class SignOutTest : public testing::AccountTestWorld {
 protected:
  SignOutTest() {
    signIn(access, "r1");
    MyAPI::beforeSignOutHook = [this] {
      calls.push_back("beforeSignOut requests=" + std::to_string(fake->requests().size()));
      return toolkit::async::makeReadyFuture();
    };
  }

  std::string access = token("u1", "a");
};

TEST_F(SignOutTest, ASignOutTheServerAcceptedDropsTheSessionEverywhere) {
  fake->on("POST", url("/logout"), http::FakeReply::json(200, Json{{"status", "success"}}));
  const int revision = MyAPI::accountRevision().value();
  const int generation = MyAPI::authenticationGeneration().value();
  const AuthenticationAttempt running = MyAPI::beginAuthenticationAttempt();

  DataOrFailure<> r = await(MyAPI::logout());

  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  EXPECT_EQ(fake->requests().back().headers.value("Authorization"), "Bearer " + access);
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(MyAPI::currentRefreshToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_EQ(MyAPI::authenticationGeneration().value(), generation + 2) << "the attempt, then the sign-out";
  EXPECT_FALSE(running.isCurrent());
  EXPECT_FALSE(storage->stored("access_token"));
  EXPECT_FALSE(storage->stored("refresh_token"));
  EXPECT_EQ(calls, (std::vector<std::string>{"beforeSignOut requests=0", "forgetDraxoIdentity", "afterSignOut logout"}));
}

struct RefusalCase {
  const char* name;
  http::FakeReply reply;
  std::string message;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class SignOutRefusalTest : public SignOutTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SignOutRefusalTest, ARefusedSignOutKeepsTheUserSignedIn) {
  fake->on("POST", url("/logout"), GetParam().reply);
  const int revision = MyAPI::accountRevision().value();
  DataOrFailure<> r = await(MyAPI::logout());
  EXPECT_EQ(r.message(), GetParam().message);
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision);
  EXPECT_EQ(storage->stored("access_token"), access);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SignOutRefusalTest,
    ::testing::Values(
        RefusalCase{"StatusNotSuccess", http::FakeReply::json(200, Json{{"status", "error"}, {"message", "not now"}}),
                    "not now"},
        RefusalCase{"NoMessage", http::FakeReply::json(200, Json{{"status", "error"}}), "<unexpected_error>"},
        RefusalCase{"ServerDown", http::FakeReply::text(502, "bad gateway"), "<server_temporarily_unavailable>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignOutTest, ASignInMeanwhileSupersedesTheSignOut) {
  fake->on("POST", url("/logout"), http::FakeReply::json(200, Json{{"status", "success"}}).after(2s));
  auto pending = MyAPI::logout();
  executor.advance(1s);
  MyAPI::beginAuthenticationAttempt();
  DataOrFailure<> r = await(pending);
  EXPECT_EQ(r.code(), "auth_superseded");
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(storage->stored("access_token"), access);
}

TEST_F(SignOutTest, A401IsRepeatedOnceAfterARefreshOfTheSameAccount) {
  const std::string rotated = token("u1", "b");
  refreshed = rotated;
  fake->once("POST", url("/logout"), http::FakeReply::json(401, Json::object()));
  fake->on("POST", url("/logout"), http::FakeReply::json(200, Json{{"status", "success"}}));
  EXPECT_TRUE(await(MyAPI::logout()).isSuccess());
  ASSERT_EQ(fake->requestCount("POST", url("/logout")), 2u);
  EXPECT_EQ(fake->requests().back().headers.value("Authorization"), "Bearer " + rotated);
  EXPECT_FALSE(MyAPI::accessToken);
}

TEST_F(SignOutTest, A401AfterTheRepeatIsFinal) {
  refreshed = token("u1", "b");
  fake->on("POST", url("/logout"), http::FakeReply::json(401, Json::object()));
  DataOrFailure<> r = await(MyAPI::logout());
  EXPECT_EQ(r.message(), "<401_unauthorized_invalid_or_expired_token>");
  EXPECT_EQ(fake->requestCount("POST", url("/logout")), 2u);
  EXPECT_TRUE(MyAPI::accessToken);
}

TEST_F(SignOutTest, ASignOutWaitsForARefreshInFlightAndSendsItsToken) {
  const std::string rotated = token("u1", "rotated");
  MyAPI::hooks().refreshInFlight = [] { return true; };
  MyAPI::hooks().awaitInFlightRefresh = [this, rotated] {
    MyAPI::accessToken = rotated;
    return toolkit::async::delay(1s, executor);
  };
  fake->on("POST", url("/logout"), http::FakeReply::json(200, Json{{"status", "success"}}));
  EXPECT_TRUE(await(MyAPI::logout()).isSuccess());
  EXPECT_EQ(fake->requests().back().headers.value("Authorization"), "Bearer " + rotated);
}

TEST_F(SignOutTest, ASignInDuringTheRefreshWaitSupersedesTheSignOut) {
  MyAPI::hooks().refreshInFlight = [] { return true; };
  MyAPI::hooks().awaitInFlightRefresh = [this] {
    MyAPI::beginAuthenticationAttempt();
    return toolkit::async::delay(1s, executor);
  };
  EXPECT_EQ(await(MyAPI::logout()).code(), "auth_superseded");
  EXPECT_TRUE(fake->requests().empty());
  EXPECT_EQ(MyAPI::accessToken, access);
}

TEST_F(SignOutTest, CancellingAnAttemptDropsTheTokensUnlessItCompleted) {
  const int revision = MyAPI::accountRevision().value();
  AuthenticationAttempt done = MyAPI::beginAuthenticationAttempt();
  done.complete();
  MyAPI::_cancelAuthenticationAttempt(done);
  EXPECT_EQ(MyAPI::accessToken, access) << "a completed sign-in is never undone";
  EXPECT_FALSE(done.cancelled());

  AuthenticationAttempt open = MyAPI::beginAuthenticationAttempt();
  MyAPI::_cancelAuthenticationAttempt(open);
  EXPECT_TRUE(open.cancelled());
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
}

TEST_F(SignOutTest, AnAdditionalAccountKeepsTheOutgoingOneSaved) {
  const int revision = MyAPI::accountRevision().value();
  settle(MyAPI::prepareAdditionalAccount());
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_FALSE(storage->stored("access_token"));
  const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
  EXPECT_NE(saved.dump().find(access), std::string::npos) << saved.dump();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "afterSignOut add_account"), calls.end());
}

TEST_F(SignOutTest, DeletingTheAccountDropsTheSessionOnceTheServerConfirms) {
  fake->once("POST", url("/account/delete"), http::FakeReply::json(403, Json{{"message", "wrong password"}}));
  DataOrFailure<> refused = await(MyAPI::deleteAccount(std::string("bad")));
  EXPECT_EQ(refused.message(), "wrong password");
  EXPECT_EQ(MyAPI::accessToken, access);

  fake->on("POST", url("/account/delete"), http::FakeReply::json(200, Json{{"deleted", true}, {"status", "deleted"}}));
  const int revision = MyAPI::accountRevision().value();
  EXPECT_TRUE(await(MyAPI::deleteAccount(std::string("good"))).isSuccess());
  EXPECT_EQ(Json::parse(fake->requests().back().body), (Json{{"password", "good"}}));
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_FALSE(storage->stored("access_token"));
}

}  // namespace
}  // namespace korvel::app
