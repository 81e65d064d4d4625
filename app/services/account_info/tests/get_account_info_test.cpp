#include "app/services/account_info/get_account_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/checkout/checkout_open_policy.h"
#include "app/services/update/update_available_banner.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;
using toolkit::async::Future;

const std::string kPrimary = "https://api.korvelvpn.test/api";
const std::string kInfoUrl = kPrimary + "/account/info";

class GetAccountInfoTest : public testing::AppLoopTest {
 protected:
  GetAccountInfoTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    MyAPI::hooks().clock = &clock;
    MyAPI::accessToken = "access-1";
    CheckoutOpenPolicy::instance().setCurrentRevision([] { return MyAPI::accountRevision().value(); });
    CheckoutOpenPolicy::instance().setCheckoutAb("");
    UpdateAvailableBanner::serverEnabled().setValue(true);
  }
  ~GetAccountInfoTest() override {
    CheckoutOpenPolicy::instance().setCurrentRevision({});
    CheckoutOpenPolicy::instance().setCheckoutAb("");
    UpdateAvailableBanner::serverEnabled().setValue(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  static http::FakeReply success(const Json& data) {
    return http::FakeReply::json(200, Json{{"status", "success"}, {"data", data}});
  }
  // The account info requests sent (base probes aside).
  std::vector<http::FakeRequest> infoRequests() const {
    std::vector<http::FakeRequest> found;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url == kInfoUrl) found.push_back(r);
    }
    return found;
  }
  static std::string messageOf(const DataOrFailure<AccountInfo>& r) { return r.message().value_or(""); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(GetAccountInfoTest, ASuccessfulReplyReturnsTheInfoAndHandsOutItsSwitches) {
  fake->on("GET", kInfoUrl,
           success(Json{{"client_id", "c-7"},
                        {"checkout_ab", "b"},
                        {"ru_sbp_v1_default", false},
                        {"update_banner_enabled", "0"}}));
  DataOrFailure<AccountInfo> r = await(getAccountInfo({.reviewPrompt = true}).future());
  ASSERT_TRUE(r.isSuccess()) << messageOf(r);
  EXPECT_EQ(r.data()->clientId(), "c-7");
  const std::vector<http::FakeRequest> sentInfo = infoRequests();
  ASSERT_EQ(sentInfo.size(), 1u);
  const http::FakeRequest& sent = sentInfo[0];
  EXPECT_EQ(sent.headers.value("X-Checkout-Reasons").value_or(""), "store_catalog_failed,current_storefront");
  EXPECT_EQ(sent.headers.value("X-Review-Prompt").value_or(""), "1");
  EXPECT_EQ(sent.headers.value("Authorization").value_or(""), "Bearer access-1");
  EXPECT_EQ(CheckoutOpenPolicy::instance().abProps().at("checkout_ab"), "b");
  EXPECT_EQ(CheckoutOpenPolicy::instance().ruSbpV1Default(), std::optional<bool>(false));
  EXPECT_EQ(CheckoutOpenPolicy::instance().ruSbpV1DefaultRevision(), MyAPI::accountRevision().value());
  EXPECT_FALSE(UpdateAvailableBanner::serverEnabled().value());
}

TEST_F(GetAccountInfoTest, TheReviewPromptHeaderIsSentOnlyWhenAskedFor) {
  fake->on("GET", kInfoUrl, success(Json{{"client_id", "c-7"}}));
  DataOrFailure<AccountInfo> r = await(getAccountInfo({.forCheckout = true}).future());
  ASSERT_TRUE(r.isSuccess()) << messageOf(r);
  const std::vector<http::FakeRequest> sentInfo = infoRequests();
  ASSERT_EQ(sentInfo.size(), 1u);
  EXPECT_FALSE(sentInfo[0].headers.value("X-Review-Prompt").has_value());
}

TEST_F(GetAccountInfoTest, AnswersAndErrorsMapToTheirFailureTexts) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    std::string message;
    bool keepsCause;  // a refused status keeps the client's error; an answer has none
  };
  const Case cases[] = {
      {"error with message", http::FakeReply::json(200, Json{{"status", "error"}, {"message", "Not now"}}), "Not now",
       false},
      {"success without data", http::FakeReply::json(200, Json{{"status", "success"}}), "<unexpected_error>", false},
      {"data not an object", http::FakeReply::json(200, Json{{"status", "success"}, {"data", "x"}}),
       "<unexpected_error>", false},
      {"bad status", http::FakeReply::json(500, Json{{"status", "error"}}), MyAPI::_getErrorMessage(500), true},
      {"forbidden", http::FakeReply::json(403, Json{{"status", "error"}}), MyAPI::_getErrorMessage(403), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake->on("GET", kInfoUrl, c.reply);
    DataOrFailure<AccountInfo> r = await(getAccountInfo().future());
    ASSERT_FALSE(r.isSuccess());
    EXPECT_EQ(messageOf(r), c.message);
    EXPECT_EQ(r.cause() != nullptr, c.keepsCause);
  }
}

TEST_F(GetAccountInfoTest, AFailureWithoutAnAnswerIsTextedForTheUserAndKeepsItsCause) {
  fake->on("GET", kInfoUrl, http::FakeReply::failure(http::FailureKind::receiveTimeout));
  DataOrFailure<AccountInfo> r = await(getAccountInfo().future());
  ASSERT_FALSE(r.isSuccess());
  ASSERT_NE(r.cause(), nullptr);
  EXPECT_EQ(messageOf(r), MyAPI::formatErrorForUser(r.cause()));
  EXPECT_FALSE(r.code().has_value());
}

TEST_F(GetAccountInfoTest, ANotCurrentCallerIsSupersededWithoutARequest) {
  DataOrFailure<AccountInfo> r = await(getAccountInfo({.isCurrent = [] { return false; }}).future());
  ASSERT_FALSE(r.isSuccess());
  EXPECT_EQ(messageOf(r), "account_superseded");
  EXPECT_EQ(r.code(), std::optional<std::string>("account_superseded"));
  EXPECT_TRUE(infoRequests().empty());
}

TEST_F(GetAccountInfoTest, ASignOutDuringTheRequestIsSupersededAndChangesNoSwitch) {
  fake->on("GET", kInfoUrl,
           success(Json{{"client_id", "c-7"}, {"checkout_ab", "b"}, {"update_banner_enabled", false}}).after(2s));
  Future<DataOrFailure<AccountInfo>> f = getAccountInfo().future();
  executor.advance(1s);
  ASSERT_EQ(infoRequests().size(), 1u);
  MyAPI::_clearTokensForAccountChange();
  DataOrFailure<AccountInfo> r = await(f);
  ASSERT_FALSE(r.isSuccess());
  EXPECT_EQ(r.code(), std::optional<std::string>("account_superseded"));
  EXPECT_TRUE(CheckoutOpenPolicy::instance().abProps().empty());
  EXPECT_TRUE(UpdateAvailableBanner::serverEnabled().value());
}

}  // namespace
}  // namespace korvel::app
