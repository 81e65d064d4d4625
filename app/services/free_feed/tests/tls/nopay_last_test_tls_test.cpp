// The last free test drive against the local backend over real TLS: the record, no record,
// the feature switched off, a failure without a status, and nothing sent while signed out.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/free_feed/nopay_last_test.h"
#include "app/utils/testing/access_token_of.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/nopay_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::NopayRoutes;
using korvel::testing::backend::RouteFault;

class NopayLastTestTlsTest : public testing::SignedInTlsTest {
 protected:
  std::optional<NopayLastTestAnswer> wait(NopayLastTestArgs args = {}) {
    toolkit::async::Future<std::optional<NopayLastTestAnswer>> f = nopayLastTest(std::move(args)).future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }
  NopayRoutes& routes() { return server->serviceApi().module<NopayRoutes>(); }
};

TEST_F(NopayLastTestTlsTest, TheAnswerIsTheRecordAndItsStatus) {
  const json::Json test{{"route", "1002"}, {"location", "de-fra"}};
  routes().setLastTest(test);
  EXPECT_EQ(wait(), (NopayLastTestAnswer{.body = test, .status = 200}));
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);

  routes().setLastTest(std::nullopt);
  const std::optional<NopayLastTestAnswer> none = wait();
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->status, 204);
  EXPECT_FALSE(none->body.has_value());

  routes().setEnabled(false);
  EXPECT_EQ(wait(), (NopayLastTestAnswer{.body = std::nullopt, .status = 404})) << "switched off";
  routes().setEnabled(true);

  server->setFault("GET", "/nopay/last-test", RouteFault{.status = 401, .times = 1});
  EXPECT_EQ(wait(), (NopayLastTestAnswer{.body = std::nullopt, .status = 401})) << "no refresh";
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u);

  server->setFault("GET", "/nopay/last-test", RouteFault{.dropConnection = true});
  EXPECT_EQ(wait(), std::nullopt) << "no status";
  server->clearFaults();
}

TEST_F(NopayLastTestTlsTest, NothingWhileSignedOutOrForAnotherAccount) {
  const AccountRequestScope before = captureAccountRequestScope(MyApiAccountClient::instance());
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  server->clearRequests();
  EXPECT_EQ(wait({.accountScope = before}), std::nullopt);
  MyAPI::accessToken.reset();
  EXPECT_EQ(wait(), std::nullopt);
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace korvel::app
