/*
 * Checks the memory behind the full package list: how long the two peeks answer, for which
 * account, and what an empty or failed reply does to it. The fixture signs in one account and
 * serves replies from a fake HTTP adapter on the test's executor, so ages change only when a test
 * advances it. Tests fill the memory through answerWith and then peek.
 */
#include "app/services/locations/full_package_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

const std::string kUrl = "https://api.korvelvpn.test/api/packages/full-list";

class FullPackageListTest : public testing::AppLoopTest {
 protected:
  FullPackageListTest() {
    // The reset comes before the clock and the tokens are set, so that it cannot undo them.
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    MyAPI::_adoptTokens(testing::accessTokenOf("c-1"), std::string("rt"));
    forgetCachedFullPackageListForTesting();
  }
  ~FullPackageListTest() override {
    forgetCachedFullPackageListForTesting();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  void answerWith(const Json& countries) {
    fake->once("GET", kUrl, http::FakeReply::json(200, Json{{"status", "success"}, {"data", countries}}));
    // An ASSERT in a helper leaves only the helper; the calling test goes on after a failure here.
    ASSERT_TRUE(await(getFullPackageList().future()).isSuccess());
  }

  // Keeps the executor current for the whole test, including the destructor's body, since members
  // are destroyed after it.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(FullPackageListTest, ThePeeksAnswerByAgeAndOwner) {
  answerWith(Json::array({Json{{"id", "nl"}, {"packages", Json::array({Json{{"location", "ams"}}})}}}));
  struct Step {
    std::chrono::seconds after;
    bool sameAccount;
    bool anyone;
  };
  // The steps add up to ages of 0, 120, 121, 1800 and 1801 s: the account's own peek answers up to
  // 120 s inclusive, the peek for anyone up to 1800 s inclusive.
  for (const Step& s : {Step{0s, true, true}, Step{120s, true, true}, Step{1s, false, true}, Step{1679s, false, true},
                        Step{1s, false, false}}) {
    executor.advance(s.after);
    EXPECT_EQ(peekCachedFullPackageList().has_value(), s.sameAccount) << "after " << s.after.count();
    EXPECT_EQ(peekAnyCachedFullPackageList().has_value(), s.anyone) << "after " << s.after.count();
  }
}

TEST_F(FullPackageListTest, AnEmptyListIsStoredButNeverPeekedAndAFailureKeepsTheLastGoodOne) {
  answerWith(Json::array({Json{{"id", "nl"}}}));
  fake->once("GET", kUrl, http::FakeReply::json(503, Json{{"status", "error"}}));
  EXPECT_FALSE(await(getFullPackageList().future()).isSuccess());
  EXPECT_TRUE(peekCachedFullPackageList().has_value()) << "a failure leaves the memory";

  // The empty list is a successful reply and replaces the "nl" one, so neither peek has anything
  // to answer.
  answerWith(Json::array());
  EXPECT_FALSE(peekCachedFullPackageList().has_value());
  EXPECT_FALSE(peekAnyCachedFullPackageList().has_value());
}

TEST_F(FullPackageListTest, AnotherAccountsScopeDoesNotPeekTheList) {
  answerWith(Json::array({Json{{"id", "nl"}}}));
  // Must be captured before the tokens change, so that it still stands for the first account.
  const AccountRequestScope mine = captureAccountRequestScope(MyApiAccountClient::instance());
  MyAPI::_adoptTokens(testing::accessTokenOf("c-2"), std::string("rt-2"));
  EXPECT_FALSE(peekCachedFullPackageList().has_value());
  EXPECT_TRUE(peekCachedFullPackageList(mine).has_value()) << "the scope it is given is what counts";
  EXPECT_TRUE(peekAnyCachedFullPackageList().has_value());
}

}  // namespace
}  // namespace korvel::app
