// The gateway checkout verdict with the app's own steps against the local HTTPS backend over
// real TLS: the account information read for a checkout gives the country, and on this
// platform the daemon step allows gateway checkout whatever the account says.

#include <gtest/gtest.h>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/checkout_gateway_sticky_session.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "testing/backend/route_fault.h"

namespace korvel::app {
namespace {

class GatewayCheckoutAccessTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (active) CheckoutGatewayStickySession::instance().reset();
  }
  void TearDown() override {
    if (active) CheckoutGatewayStickySession::instance().reset();
    SignedInTlsTest::TearDown();
  }
};

TEST_F(GatewayCheckoutAccessTlsTest, TheAccountsCountryWithTheDaemonsPermission) {
  toolkit::async::Future<GatewayCheckoutVerdict> verdict = GatewayCheckoutAccess::context();
  ASSERT_TRUE(pump(verdict));
  EXPECT_EQ(verdict.value(), (GatewayCheckoutVerdict{.allowed = true, .checkoutCountry = "DE"}));

  toolkit::async::Future<bool> allowed = GatewayCheckoutAccess::allowed();
  ASSERT_TRUE(pump(allowed));
  EXPECT_TRUE(allowed.value());
}

TEST_F(GatewayCheckoutAccessTlsTest, AnUnreadableAccountGivesNoCountry) {
  server->setFault("GET", "/account/info", korvel::testing::backend::RouteFault{.status = 500});
  toolkit::async::Future<GatewayCheckoutVerdict> verdict = GatewayCheckoutAccess::context();
  ASSERT_TRUE(pump(verdict));
  server->clearFaults();
  EXPECT_EQ(verdict.value(), (GatewayCheckoutVerdict{.allowed = true}));
}

}  // namespace
}  // namespace korvel::app
