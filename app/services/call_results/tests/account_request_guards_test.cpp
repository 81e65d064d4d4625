#include "app/services/call_results/account_request_guards.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/services/call_results/account_request_superseded.h"
#include "app/services/call_results/tests/fake_account_state.h"

namespace korvel::app {
namespace {

using testing::FakeAccountState;
using toolkit::http::RequestOptions;

class DraxoGuardTest : public ::testing::Test {
 protected:
  DraxoGuardTest() { state.signIn("ann:1"); }

  DraxoOwnedAuthorizationPtr issue(CurrencyTest ownerTest = {}) {
    return std::make_shared<DraxoOwnedAuthorization>(captureAccountRequestScope(state), std::move(ownerTest),
                                                     "ann:1", "Draxo abc", "svc/7 a");
  }
  RequestOptions enroll(const DraxoOwnedAuthorizationPtr& authorization) {
    RequestOptions options;
    options.method = "POST";
    options.baseUrl = "https://api.test";
    options.path = "/v1/services/svc%2F7%20a/draxo/enroll";
    options.headers.set("Authorization", "Draxo abc");
    options.extra[kDraxoFixedAuthorizationMark] = authorization;
    return options;
  }

  FakeAccountState state;
};

TEST_F(DraxoGuardTest, MatchingRequestPasses) {
  RequestOptions options = enroll(issue());
  EXPECT_TRUE(_accountRequestIsCurrent(options));
  options.path = "/v1/services/svc%2F7%20a/draxo/challenge?x=1";
  EXPECT_TRUE(_accountRequestIsCurrent(options));
}

struct Miss {
  const char* name;
  std::function<void(RequestOptions&)> spoil;
};

class DraxoGuardMissTest : public DraxoGuardTest, public ::testing::WithParamInterface<Miss> {};

TEST_P(DraxoGuardMissTest, AnyMissFailsTheGuard) {
  RequestOptions options = enroll(issue());
  GetParam().spoil(options);
  EXPECT_FALSE(_accountRequestIsCurrent(options));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DraxoGuardMissTest,
    ::testing::Values(
        Miss{"NotPost", [](RequestOptions& o) { o.method = "GET"; }},
        Miss{"OtherService", [](RequestOptions& o) { o.path = "/v1/services/svc8/draxo/enroll"; }},
        Miss{"UnencodedServiceId", [](RequestOptions& o) { o.path = "/v1/services/svc/7 a/draxo/enroll"; }},
        Miss{"OtherEndpoint", [](RequestOptions& o) { o.path = "/v1/services/svc%2F7%20a/draxo/status"; }},
        Miss{"OtherAuthorization", [](RequestOptions& o) { o.headers.set("Authorization", "Bearer ann:1"); }},
        Miss{"NoAuthorization", [](RequestOptions& o) { o.headers.remove("Authorization"); }},
        Miss{"TwoAuthorizations", [](RequestOptions& o) { o.headers.add("authorization", "Draxo abc"); }},
        Miss{"MarkOfAnotherType", [](RequestOptions& o) { o.extra[kDraxoFixedAuthorizationMark] = std::string("x"); }},
        Miss{"NullAuthorization",
             [](RequestOptions& o) { o.extra[kDraxoFixedAuthorizationMark] = DraxoOwnedAuthorizationPtr(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DraxoGuardTest, TokenRotationOrOwnerTestEndsIt) {
  const auto authorization = issue();
  RequestOptions options = enroll(authorization);
  state.rotate("ann:2");
  EXPECT_TRUE(authorization->originalScopeIsCurrent());
  EXPECT_FALSE(authorization->isCurrent());
  EXPECT_FALSE(_accountRequestIsCurrent(options));
  EXPECT_THROW(authorization->_requireCurrent(), DraxoOwnedAuthorizationChanged);

  state.signOut();
  EXPECT_THROW(authorization->_requireCurrent(), DraxoAuthorizationSuperseded);
}

TEST_F(DraxoGuardTest, OwnerTestThatThrowsCountsAsStale) {
  const auto authorization = issue([]() -> bool { throw std::runtime_error("gone"); });
  EXPECT_FALSE(authorization->originalScopeIsCurrent());
  EXPECT_FALSE(_accountRequestIsCurrent(enroll(authorization)));
}

TEST(AccountRequestGuard, MarksDecide) {
  RequestOptions plain;
  EXPECT_TRUE(_accountRequestIsCurrent(plain)) << "requests without an account pass";

  bool account = true, inbox = true;
  RequestOptions marked;
  marked.extra[kAccountOwnerGuardMark] = CurrencyTest([&] { return account; });
  marked.extra[kInboxOwnerGuardMark] = CurrencyTest([&] { return inbox; });
  EXPECT_TRUE(_accountRequestIsCurrent(marked));
  account = false;
  EXPECT_FALSE(_accountRequestIsCurrent(marked));
  account = true;
  inbox = false;
  EXPECT_FALSE(_inboxRequestIsCurrent(marked));
  EXPECT_FALSE(_accountRequestIsCurrent(marked));

  RequestOptions wrongType;
  wrongType.extra[kAccountOwnerGuardMark] = false;
  EXPECT_TRUE(_accountRequestIsCurrent(wrongType)) << "a mark that is not a test is no guard";
}

}  // namespace
}  // namespace korvel::app
