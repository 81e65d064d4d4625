// The page's checkout country over real TLS against the local backend: the account info read
// for checkout decides the country, the method order and the degraded methods, the RU
// fast-payment default turns an SBP subscription into a one-time payment, and the return to
// the foreground reads the account info again without changing a method the user picked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/utils/testing/scoped_connection_state.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;

class CheckoutCountryTlsTest : public SubscriptionPageTlsTest {
 protected:
  // An account that may not pay by gateway itself has its sticky confirmation checked
  // against the tunnel, which is down here.
  app::testing::ScopedConnectionState controller;

  // The account info for checkout with these members over the fixture's own.
  void accountInfo(const json::Json& changes) {
    json::Json data{{"client_id", "1001"},       {"currency", "USD"},      {"home_country", "DE"},
                    {"checkout_country", "DE"},   {"in_app_checkout", true}, {"checkout_reason", ""},
                    {"unavailable_methods", json::Json::array()}, {"unavailable_subscription_methods", json::Json::array()}};
    for (auto it = changes.begin(); it != changes.end(); ++it) data[it.key()] = it.value();
    server->setRoute("GET", "/account/info", json::Json{{"status", "success"}, {"data", data}}.dump());
  }
  void openAmsterdam() {
    world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"});
    ASSERT_TRUE(world().settle([&] { return world().isOpen() && world().page()._checkoutAccountInfo.has_value(); }));
  }
  std::vector<std::string> methodIds() {
    std::vector<std::string> ids;
    for (const CheckoutMethod& m : webMethods(world().page())) ids.push_back(m.id);
    return ids;
  }
};

TEST_F(CheckoutCountryTlsTest, ARussianCheckoutOrdersRussianMethodsFirstAndPaysBySbpOnce) {
  if (!active) return;
  accountInfo({{"checkout_country", "RU"}, {"home_country", "RU"}});
  openAmsterdam();
  SubscriptionPageState& page = world().page();
  EXPECT_EQ(page._checkoutCountry, "RU");
  EXPECT_EQ(methodIds().front(), "payssion_sbp_ru");
  EXPECT_EQ(page._webMethod, "payssion_sbp_ru") << "the default method follows the country";
  EXPECT_FALSE(page._webRecurring) << "the RU fast-payment default pays SBP once";
  EXPECT_TRUE(page._ruSbpDefaultApplied);
  EXPECT_TRUE(world().shows("web-method-payssion_tbank_ru")) << "the one-time list is shown";
}

TEST_F(CheckoutCountryTlsTest, WithTheDefaultOffAnSbpSubscriptionStaysASubscription) {
  if (!active) return;
  accountInfo({{"checkout_country", "RU"}, {"ru_sbp_v1_default", false}});
  openAmsterdam();
  EXPECT_EQ(world().page()._webMethod, "payssion_sbp_ru");
  EXPECT_TRUE(world().page()._webRecurring);
  EXPECT_FALSE(world().shows("web-method-payssion_tbank_ru"));
}

TEST_F(CheckoutCountryTlsTest, AnUnknownCheckoutCountryFallsBackToTheHomeCountryAndDegradedMethodsGoLast) {
  if (!active) return;
  accountInfo({{"checkout_country", "XX"}, {"home_country", "FR"},
               {"unavailable_subscription_methods", json::Json::array({"stripe_card"})}});
  openAmsterdam();
  SubscriptionPageState& page = world().page();
  EXPECT_EQ(effectiveCheckoutCountry(page), "FR");
  EXPECT_EQ(methodIds(), (std::vector<std::string>{"paypal", "payssion_sbp_ru", "payssion_sberpay_ru",
                                                   "payssion_bankcard_ru", "payssion_yoomoney_ru", "stripe_card"}));
  EXPECT_EQ(page._webMethod, "paypal") << "a degraded default gives way to the first healthy method";
  EXPECT_TRUE(world().shows("web-method-degraded-stripe_card"));
}

TEST_F(CheckoutCountryTlsTest, BackInTheForegroundTheCountryFollowsTheAccountButNotAPickedMethod) {
  if (!active) return;
  accountInfo({{"checkout_country", "DE"}});
  openAmsterdam();
  SubscriptionPageState& page = world().page();
  ASSERT_EQ(page._webMethod, "stripe_card");
  const int generation = page._checkoutContextGeneration;

  accountInfo({{"checkout_country", "IR"}, {"home_country", "IR"}});
  page.didChangeAppLifecycleState(ui::AppLifecycleState::resumed);
  ASSERT_TRUE(world().settle([&] { return page._checkoutCountry == "IR" && !page._checkoutContextRefreshing; }));
  EXPECT_EQ(page._checkoutContextGeneration, generation + 1);
  EXPECT_TRUE(cryptoOnly(page));

  // A method the user picked stays through the next return.
  world().tap("web-method-paypal");
  ASSERT_EQ(page._webMethod, "paypal");
  accountInfo({{"checkout_country", "RU"}, {"home_country", "RU"}});
  page.didChangeAppLifecycleState(ui::AppLifecycleState::resumed);
  ASSERT_TRUE(world().settle([&] { return page._checkoutCountry == "RU" && !page._checkoutContextRefreshing; }));
  EXPECT_EQ(page._webMethod, "paypal");
  EXPECT_EQ(methodIds().front(), "payssion_sbp_ru");
}

TEST_F(CheckoutCountryTlsTest, AnAccountInfoFailureKeepsTheCountryAndOffersNoGateway) {
  if (!active) return;
  server->setFault("GET", "/account/info", {.status = 500});
  openAmsterdam();
  SubscriptionPageState& page = world().page();
  EXPECT_FALSE(page._checkoutAccountInfo->isSuccess());
  EXPECT_FALSE(page._gatewayAllowed);
  EXPECT_EQ(page._checkoutCountry, "");
  EXPECT_TRUE(degradedWebMethods(page).empty());
  EXPECT_EQ(page._webMethod, "stripe_card");
}

}  // namespace
}  // namespace korvel::app
