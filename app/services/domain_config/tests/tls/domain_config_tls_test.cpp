// Over real TLS against the local test backend: a refresh fetches its signed fixture,
// verifies it with the test key and caches the envelope.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/domain_config/tests/signed_envelope.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/qt_executor.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;

class DomainConfigTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    Preferences::setStorage(nullptr);
    RealTlsTest::SetUp();
  }
  void TearDown() override {
    DomainConfig::setContext({});
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }
};

TEST_F(DomainConfigTlsTest, ARefreshAdoptsTheBackendsSignedConfiguration) {
  ApiEndpointContext endpoint;
  endpoint.executor = &executor;
  endpoint.curl.security = std::make_shared<http::SecurityContext>(false);
  endpoint.curl.security->addTrustedCertificatesPem(server->caCertificatePem());
  const std::string primary = BuiltInBases::from(endpoint.hosts).primary;
  endpoint.curl.connectTo = {hostOf(primary) + ":443:" + address + ":" + std::to_string(server->port())};
  ApiEndpoint::setContext(std::move(endpoint));

  DomainConfigContext c;
  c.executor = &executor;
  c.keys = testing::testKeys();
  c.bases = [primary] { return std::vector<std::string>{primary}; };
  DomainConfig::setContext(std::move(c));

  auto done = DomainConfig::refresh();
  ASSERT_TRUE(pump(done));
  ASSERT_FALSE(done.hasError());
  ASSERT_TRUE(DomainConfig::document());
  EXPECT_FALSE(DomainConfig::apiBases().empty());
  EXPECT_EQ(server->requestCount("GET", "/domain-config"), 1u);

  auto prefs = Preferences::getInstance();
  ASSERT_TRUE(pump(prefs));
  EXPECT_TRUE(prefs.value()->getString(DomainConfig::kPreferenceKey));
}

}  // namespace
}  // namespace korvel::app
