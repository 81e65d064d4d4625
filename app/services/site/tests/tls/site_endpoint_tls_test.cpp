// Over real TLS against the local test backend: a selection probes the website's manifest
// with the default trust (here the test authority) and adopts the primary website.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/domain_config/domain_config.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/site_endpoint.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
namespace backend = korvel::testing::backend;

class SiteEndpointTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    Preferences::setStorage(nullptr);
    RealTlsTest::SetUp();
  }
  void TearDown() override {
    SiteEndpoint::setContext({});
    DomainConfig::setContext({});
    Preferences::setStorage(nullptr);
  }
};

TEST_F(SiteEndpointTlsTest, ASelectionAdoptsTheWebsiteWhoseManifestAnswers) {
  DomainConfig::setContext(DomainConfigContext{.executor = &executor});
  SiteEndpointContext c;
  c.executor = &executor;
  c.curl.security = std::make_shared<http::SecurityContext>(false);
  c.curl.security->addTrustedCertificatesPem(server->caCertificatePem());
  c.curl.connectTo = {"www.korvelvpn.test:443:" + address + ":" + std::to_string(server->port())};
  SiteEndpoint::setContext(std::move(c));

  auto selected = SiteEndpoint::select();
  ASSERT_TRUE(pump(selected));
  EXPECT_EQ(selected.value(), "https://www.korvelvpn.test");
  EXPECT_EQ(server->requestCount("GET", "/site.webmanifest"), 1u);
  EXPECT_TRUE(SiteEndpoint::selectedAt());
}

}  // namespace
}  // namespace korvel::app
