// Over real TLS against the local test backend: the API client's health check reaches the
// selected base with the identity headers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "platform/toolkit/async/qt_executor.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;

class MyApiTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    ClientIdentity::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
  }
  void TearDown() override {
    MyAPI::_http().close(true);
    MyAPI::reset();
    ClientIdentity::reset();
    ApiEndpoint::setContext({});
  }

  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(MyApiTlsTest, TheHealthCheckReachesTheSelectedBaseWithTheIdentityHeaders) {
  ClientIdentity::setPackageInfoSource([] { return toolkit::async::makeReadyFuture(PackageInfo{"3.1.0", "7"}); });
  auto loaded = ClientIdentity::load();
  ASSERT_TRUE(pump(loaded));
  MyAPI::applyClientIdentity();

  auto health = MyAPI::healthCheck();
  ASSERT_TRUE(pump(health));
  ASSERT_TRUE(health.value().isSuccess()) << health.value().message().value_or("");
  bool seen = false;
  for (const backend::ReceivedRequest& r : server->requests()) {
    if (r.route != "/health" || r.header("X-Client-Version").empty()) continue;
    seen = true;
    EXPECT_EQ(r.header("X-Client-Version"), "3.1.0+7");
    EXPECT_EQ(r.header("X-Client-Platform"), "windows");
    EXPECT_EQ(r.header("X-Client-Install"), "setup");
    EXPECT_EQ(r.header("X-Device-Name"), "Windows PC");
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace korvel::app
