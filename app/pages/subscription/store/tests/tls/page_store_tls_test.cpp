// The subscription page's store side on a page opened against the local backend: with no app
// store on this platform the page stays on the web route, its product list stays empty, a
// catalogue reload ends at once, a store purchase stops before any attempt or billing order
// because the store knows no product, and the store-unavailable sheet opens with the web site's sign-in page.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/widgets/checkout/store/store_unavailable_sheet.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;

class PageStoreTlsTest : public SubscriptionPageTlsTest {
 protected:
  void SetUp() override {
    SubscriptionPageTlsTest::SetUp();
    if (!active) return;
    MyPurch::resetForTest();
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  void TearDown() override {
    if (active) {
      KorvelOutboundLinks::setContext({});
      MyPurch::resetForTest();
    }
    SubscriptionPageTlsTest::TearDown();
  }

  // Amsterdam, opened for three months; waits until initState has chosen the route.
  SubscriptionPageState& openPage() {
    world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams", .initialTermMonths = 3});
    EXPECT_TRUE(world().settle([&] { return world().isOpen() && world().page()._webRoute.has_value(); }));
    return world().page();
  }

  // From now on the backend's account info says whether this account may pay through a web
  // gateway (the page read the fixture's, which says no, when it opened).
  void gatewayCheckoutAllowed(bool allowed) {
    json::Json data{{"client_id", "1001"}, {"currency", "USD"}, {"checkout_country", "DE"},
                    {"in_app_checkout", allowed}, {"checkout_reason", allowed ? "current_storefront" : ""}};
    server->setRoute("GET", "/account/info", json::Json{{"status", "success"}, {"data", data}}.dump());
  }

  app::testing::FakeBrowser browser;
};

TEST_F(PageStoreTlsTest, TheStoreListsNothingAndAReloadEndsWithoutWaitingForItsBound) {
  SubscriptionPageState& page = openPage();
  EXPECT_EQ(page._webRoute, true);
  page._selectedProductId = "app.korvelvpn.subscription.3months";
  for (const bool shared : {false, true}) {
    for (const bool subscription : {false, true}) {
      page._sharedTier = shared;
      page._storeSubscription = subscription;
      getProducts(page);
      EXPECT_TRUE(page._storeProducts.empty());
      EXPECT_EQ(page._selectedProductId, std::nullopt);
    }
  }
  page._sharedTier = false;

  toolkit::async::Future<void> reload = reloadProducts(page.self());
  EXPECT_TRUE(page._storeCatalogLoading);
  // No virtual time passes: the probe answers as soon as the store plug-in has failed.
  ASSERT_TRUE(world().settle([&] { return reload.isReady(); }));
  EXPECT_FALSE(reload.hasError());
  EXPECT_FALSE(page._storeCatalogLoading);
  EXPECT_TRUE(page._storeProducts.empty());
  EXPECT_EQ(MyPurch::catalogFailure(), std::nullopt);
}

TEST_F(PageStoreTlsTest, AutoRenewalLocksOnlyAfterAStoreSubscriptionBoughtHereWithoutAnUpgrade) {
  SubscriptionPageState& page = openPage();
  EXPECT_FALSE(autoRenewalLocked(page));
  page._storeSubscriptionBought = true;
  EXPECT_TRUE(autoRenewalLocked(page));
  page._upgradeFromQuantity = 2;
  EXPECT_FALSE(autoRenewalLocked(page));
  page._sharedTier = true;
  page._storeSubscription = true;
  EXPECT_FALSE(sharedStoreUpgrading(page)) << "the web route upgrades nothing through a store";
  EXPECT_FALSE(isAndroidSubscriptionUpgrade(page));
}

TEST_F(PageStoreTlsTest, AStorePurchaseFindsNoPlanForAProductTheStoreDoesNotKnow) {
  SubscriptionPageState& page = openPage();
  const AccountInfo info = AccountInfo::fromJson(json::Json::object());
  struct Case {
    const char* productId;
    const char* error;
  } cases[] = {
      // No six-month plan in Amsterdam.
      {"app.korvelvpn.subscription.6months", "cannot_find_pricing_id"},
      // A plan exists, but the store knows no such product.
      {"app.korvelvpn.purchase.3months", "cannot_find_pricing_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productId);
    const int serial = page._noticeSerial;
    toolkit::async::Future<void> bought = startPurchase(page.self(), info, c.productId, std::nullopt);
    ASSERT_TRUE(world().settle([&] { return bought.isReady(); }));
    EXPECT_FALSE(bought.hasError());
    EXPECT_EQ(page._storeError, c.error);
    ASSERT_TRUE(page._storeErrorStamp.has_value());
    EXPECT_EQ(page._storeErrorStamp->revision, page._trialPageAccountRevision);
    EXPECT_GT(page._storeErrorStamp->serial, serial);
    EXPECT_FALSE(page._storePurchasing);
    EXPECT_FALSE(page._storeBuyBusy);
    EXPECT_EQ(page._purchaseToken, nullptr) << "no purchase attempt began";
  }
  EXPECT_TRUE(browser.opened.empty()) << "no payment page for a store purchase";
}

TEST_F(PageStoreTlsTest, AStoreRefusalWithWebCheckoutAllowedOffersTheSignInPage) {
  SubscriptionPageState& page = openPage();
  ASSERT_TRUE(world().settle([&] { return page._checkoutAccountInfo.has_value(); }));
  ASSERT_FALSE(page._gatewayAllowed);
  // The account may pay on the web by the time the store refuses: the refusal reads the
  // checkout context again and goes by what the backend says now.
  gatewayCheckoutAllowed(true);
  const int generation = page._checkoutContextGeneration;
  toolkit::async::Future<void> refused =
      onStoreRefused(page.self(), StoreRefusal{.kind = "canceled"}, page._trialPageAccountRevision);
  const bool shown = world().settle([&] { return world().shows(StoreUnavailableSheet::kKey); });
  ASSERT_TRUE(shown) << "refused: " << refused.isReady() << " kept: " << page._storeRefusal.has_value()
                     << " gateway: " << page._gatewayAllowed;
  EXPECT_GT(page._checkoutContextGeneration, generation) << "the checkout context was read again";
  EXPECT_EQ(page._storeRefusal, (StoreRefusal{.kind = "canceled"}));
  world().screenshot("store_unavailable_from_page");
  world().tap(StoreUnavailableSheet::kOpenSiteKey);
  ASSERT_TRUE(world().settle([&] { return refused.isReady(); }))
      << "opened " << browser.opened.size() << " sheet " << world().shows(StoreUnavailableSheet::kKey);
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_TRUE(browser.opened[0].ends_with("/sign-in")) << browser.opened[0];
  EXPECT_TRUE(browser.opened[0].starts_with("https://")) << browser.opened[0];
}

TEST_F(PageStoreTlsTest, WithoutWebCheckoutARefusalOpensNothing) {
  SubscriptionPageState& page = openPage();
  // What the page read when it opened does not count: the checkout account says no.
  ASSERT_TRUE(world().settle([&] { return page._checkoutAccountInfo.has_value(); }));
  page._gatewayAllowed = true;
  struct Case {
    StoreRefusal refusal;
    std::optional<std::string> error;
  } cases[] = {
      {StoreRefusal{.kind = "canceled"}, std::nullopt},
      // The backend is asked about a broken store; without its yes the page says so.
      {StoreRefusal{.kind = "launch_refused", .detail = "BillingUnavailable"}, "store_error_please_try_again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal.kind);
    page._storeError.reset();
    toolkit::async::Future<void> refused = onStoreRefused(page.self(), c.refusal, page._trialPageAccountRevision);
    ASSERT_TRUE(world().settle([&] { return refused.isReady(); }));
    EXPECT_FALSE(refused.hasError());
    EXPECT_EQ(page._storeError, c.error);
    EXPECT_FALSE(world().shows(StoreUnavailableSheet::kKey));
  }
  EXPECT_TRUE(browser.opened.empty());
}

TEST_F(PageStoreTlsTest, TheSheetOverThePageInArabicAndWide) {
  struct Look {
    screen_testing::ScreenLook look;
    ui::Size size;
  } looks[] = {{{"ar", 1}, kNarrow}, {{"en", 1}, kWide}, {{"ar", 1}, kWide}};
  for (const Look& l : looks) {
    SCOPED_TRACE(l.look.name());
    useWorld(l.look, l.size);
    gatewayCheckoutAllowed(true);
    SubscriptionPageState& page = openPage();
    onStoreRefused(page.self(), StoreRefusal{.kind = "canceled"}, page._trialPageAccountRevision).ignore();
    ASSERT_TRUE(world().settle([&] { return world().shows(StoreUnavailableSheet::kKey); }));
    EXPECT_TRUE(world().shows(StoreUnavailableSheet::kOpenSiteKey));
    world().screenshot("store_unavailable_from_page");
    world().tap(StoreUnavailableSheet::kCloseKey);
    ASSERT_TRUE(world().settle([&] { return !world().shows(StoreUnavailableSheet::kKey); }));
  }
}

}  // namespace
}  // namespace korvel::app
