#include "app/services/account/login_approval_pending.h"

#include <gtest/gtest.h>

#include "app/services/account/device_links.h"
#include "app/services/api/tests/account_test_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

class LoginApprovalPendingTest : public testing::AccountTestWorld {
 protected:
  LoginApprovalPendingTest() {
    LoginApprovalPending::reset();
    LoginApprovalPending::setClock(&clock);
    LoginApprovalPending::setActionRecorder([this](const std::string& action, const Json&) { actions.push_back(action); });
    DeviceLinks::instance().reset();
    DeviceLinks::instance().setClock(&clock);
    signIn(token("u1"), "r1");
  }
  ~LoginApprovalPendingTest() override {
    LoginApprovalPending::reset();
    DeviceLinks::instance().reset();
  }

  void pending(const Json& requests) {
    fake->on("GET", url("/login-approval/pending"), success(Json{{"requests", requests}}));
  }
  std::size_t asked() { return fake->requestCount("GET", url("/login-approval/pending")); }

  std::vector<std::string> actions;
};

TEST_F(LoginApprovalPendingTest, TheFirstAcceptedCodeIsOfferedOnce) {
  pending(Json::array({Json("no object"), Json{{"code", nullptr}}, Json{{"code", "bad"}}, Json{{"code", "abcd efgh"}},
                       Json{{"code", "WXYZ-2345"}}}));
  EXPECT_EQ(await(LoginApprovalPending::check()), "ABCD-EFGH");
  EXPECT_EQ(DeviceLinks::instance().latest().value(), "ABCD-EFGH");
  EXPECT_EQ(actions, std::vector<std::string>{"login_approval_pending_opened"});

  clock.advance(31s);
  EXPECT_FALSE(await(LoginApprovalPending::check())) << "an offered code is not offered again, nor the next one";
  EXPECT_EQ(asked(), 2u);
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(LoginApprovalPendingTest, ChecksAreSpacedThirtySecondsAppartEvenWhenTheyFail) {
  fake->on("GET", url("/login-approval/pending"), http::FakeReply::json(500, Json::object()));
  EXPECT_FALSE(await(LoginApprovalPending::check()));
  clock.advance(29s);
  pending(Json::array({Json{{"code", "ABCD-EFGH"}}}));
  EXPECT_FALSE(await(LoginApprovalPending::check()));
  EXPECT_EQ(asked(), 1u);
  clock.advance(1s);
  EXPECT_EQ(await(LoginApprovalPending::check()), "ABCD-EFGH");
  EXPECT_EQ(asked(), 2u);
}

TEST_F(LoginApprovalPendingTest, OneCheckAtATimeAndOnlyWhenSignedIn) {
  fake->on("GET", url("/login-approval/pending"), success(Json{{"requests", Json::array()}}).after(2s));
  auto first = LoginApprovalPending::check();
  EXPECT_FALSE(await(LoginApprovalPending::check()));
  EXPECT_FALSE(await(first));
  EXPECT_EQ(asked(), 1u);

  MyAPI::_clearTokensForAccountChange();
  clock.advance(60s);
  EXPECT_FALSE(await(LoginApprovalPending::check()));
  EXPECT_EQ(asked(), 1u);
}

TEST_F(LoginApprovalPendingTest, ACodeFromAPushIsNotOfferedAgain) {
  LoginApprovalPending::markOffered("ABCD-EFGH");
  pending(Json::array({Json{{"code", "ABCD-EFGH"}}}));
  EXPECT_FALSE(await(LoginApprovalPending::check()));
  EXPECT_FALSE(DeviceLinks::instance().latest().value());
}

TEST_F(LoginApprovalPendingTest, TheRequestCarriesTheBearerAndTheDeviceId) {
  MyAPI::hooks().deviceIdForLoginApproval = [] { return toolkit::async::makeReadyFuture(std::string(" dev-1 ")); };
  pending(Json::array());
  settle(LoginApprovalPending::check());
  const http::FakeRequest& sent = fake->requests().back();
  EXPECT_EQ(sent.headers.value("X-Device-ID"), "dev-1");
  EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + *MyAPI::accessToken);
}

}  // namespace
}  // namespace korvel::app
