// Over real TLS against the local test backend: account calls made at once with a token
// the server no longer takes all get 401, share one refresh and succeed on their retry.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/crypto/base64.h"
#include "lib/json/json.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/exceptions.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;
using toolkit::async::Future;

// The owner of the access token the backend's refresh fixture hands out.
const std::string kOwner = "1001";
const std::string kAccountRoute = "/account/info";
const std::string kRefreshRoute = "/refresh-token";
constexpr int kCalls = 20;

// An unsigned token of the fixture's owner that lapsed a minute ago.
std::string lapsedToken() {
  const auto exp = std::chrono::duration_cast<std::chrono::seconds>(
      (std::chrono::system_clock::now() - 1min).time_since_epoch());
  const std::string claims = json::Json{{"client_id", kOwner}, {"exp", exp.count()}}.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(claims.data()), claims.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

class TokenRefreshTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    TokenRefresh::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    TokenRefresh::setContext({.session = &store});
    TokenRefresh::install();
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    files->release();
    MyAPI::_http().close(true);
    TokenRefresh::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage,
                      .files = files,
                      .folder = [] { return std::string("/support"); }}};
  bool active = false;
};

TEST_F(TokenRefreshTlsTest, ParallelCallsRejectedForTheOldTokenShareOneRefreshAndAllSucceed) {
  const std::string oldAccess = lapsedToken();
  MyAPI::accessToken = oldAccess;
  MyAPI::currentRefreshToken = "rt-fixture-0001";
  storage->seed("access_token", oldAccess);
  storage->seed("refresh_token", "rt-fixture-0001");
  // The backend refuses the old token until the new one is in use. Storing the new tokens
  // begins with a look at the session file; holding that keeps the new token off the wire
  // until every first attempt has been refused.
  server->setFault("GET", kAccountRoute, {.status = 401, .refusalCode = "token_expired"});
  files->hold(FileOp::status);

  MyApiAccountClient& client = MyApiAccountClient::instance();
  std::vector<Future<http::Response>> calls;
  for (int i = 0; i < kCalls; ++i) {
    AccountCallerRequest request;
    request.path = ApiEndpoint::current() + kAccountRoute;
    calls.push_back(_callerAccountRequest(&client, captureAccountRequestScope(client), std::move(request)).future());
  }

  ASSERT_TRUE(pumpUntil([&] {
    return server->requestCount("GET", kAccountRoute) == static_cast<std::size_t>(kCalls) &&
           server->requestCount("POST", kRefreshRoute) == 1u;
  })) << "account requests seen: " << server->requestCount("GET", kAccountRoute)
      << ", refreshes: " << server->requestCount("POST", kRefreshRoute);
  // The exchange has been answered, but its tokens are not adopted while the store waits.
  EXPECT_EQ(MyAPI::accessToken, oldAccess);
  server->clearFaults();
  files->release();

  for (const Future<http::Response>& call : calls) {
    ASSERT_TRUE(pump(call));
    ASSERT_FALSE(call.hasError()) << toolkit::async::describe(call.error());
    EXPECT_EQ(call.value().statusCode, 200);
  }
  EXPECT_EQ(server->requestCount("POST", kRefreshRoute), 1u);
  EXPECT_EQ(server->requestCount("GET", kAccountRoute), static_cast<std::size_t>(2 * kCalls));
  EXPECT_NE(MyAPI::accessToken, oldAccess);
  // Every call was refused once with the old token and answered with the new one.
  ASSERT_TRUE(MyAPI::accessToken.has_value());
  int withOld = 0;
  int withNew = 0;
  for (const backend::ReceivedRequest& r : server->requests()) {
    if (r.route != kAccountRoute) continue;
    withOld += r.header("Authorization") == "Bearer " + oldAccess;
    withNew += r.header("Authorization") == "Bearer " + *MyAPI::accessToken;
  }
  EXPECT_EQ(withOld, kCalls);
  EXPECT_EQ(withNew, kCalls);
}

}  // namespace
}  // namespace korvel::app
