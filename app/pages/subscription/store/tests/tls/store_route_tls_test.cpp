// The subscription page's store route with a scripted app store installed, against the local
// backend: the page takes the store route, lists what the store's catalogue sells, buys the
// chosen product through the store after the backend order, refuses auto-renewal while a
// store subscription is held, goes back to the web route when the store is not there, and
// asks the backend's shared-seat quotes for the storefront the store reports; the view's rows
// price each term against the month, the one-time and auto-renewal blocks follow what the
// store sells, and shared products are listed once the backend's quote matches the store.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/pricing/plan_prices.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/store_action_bar.h"
#include "app/pages/subscription/store/store_route_blocks.h"
#include "app/pages/subscription/store/store_route_view.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/pages/subscription/web_checkout/purchase_success.h"
#include "app/pages/trial_activated/trial_activated_page.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/tests/scripted_store.h"
#include "app/services/store/tests/store_test_products.h"
#include "app/widgets/checkout/page_parts/purchase_mode_toggle.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "app/widgets/checkout/store/subscription_blocked_dialog.h"
#include "testing/backend/service_api/billing/renewal_routes.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
namespace ui = toolkit::ui;
using Family = korvel::testing::backend::RenewalRoutes::Family;

StoreProductDetails product(const std::string& id, const std::string& price, double raw) {
  return StoreProductDetails{.id = id, .title = id, .price = price, .rawPrice = raw, .currencyCode = "USD"};
}

const char* const kMonth = "app.korvelvpn.purchase.month";
const char* const kQuarter = "app.korvelvpn.purchase.3months";
const char* const kYear = "app.korvelvpn.purchase.12months";
const char* const kSharedMonth = "app.korvelvpn.shared.purchase.month";
const char* const kSharedQuarter = "app.korvelvpn.shared.purchase.3months";
const char* const kYearOfThree = "app.korvelvpn.purchase.qty3.12months";
const char* const kSubMonth = "app.korvelvpn.subscription.month";
const char* const kSubYear = "app.korvelvpn.subscription.12months";

class StoreRouteTlsTest : public SubscriptionPageTlsTest {
 protected:
  void SetUp() override {
    SubscriptionPageTlsTest::SetUp();
    if (!active) return;
    MyPurch::resetForTest();
    store = app::testing::ScriptedStore::install();
    store->products = {product(kYear, "$39.99", 39.99), product(kMonth, "$4.99", 4.99),
                       product(kQuarter, "$12.99", 12.99)};
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      installStorePlugin(nullptr);
      MyPurch::resetForTest();
    }
    SubscriptionPageTlsTest::TearDown();
  }

  korvel::testing::backend::RenewalRoutes& renewals() {
    return server->serviceApi().module<korvel::testing::backend::RenewalRoutes>();
  }

  // Amsterdam (1 and 3 months, 1 year), opened for three months; waits until the route is
  // chosen and a catalogue reload that it started has ended.
  SubscriptionPageState& openPage() {
    world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams", .initialTermMonths = 3});
    EXPECT_TRUE(world().settle([&] {
      return world().isOpen() && world().page()._webRoute.has_value() && !world().page()._storeCatalogLoading &&
             (world().page()._webRoute == true || !MyPurch::productDetailsList().empty());
    }));
    return world().page();
  }

  // Amsterdam's shared seats are sold on the play store, several to one order.
  void sellSharedSeatsOnTheStore() {
    json::Json sold = catalogue();
    for (json::Json& price : sold[0]["packages"][0]["pricing"]) {
      price["shared_vpn"]["store_available_by_platform"] = json::Json{{"google_play", true}};
      price["shared_vpn"]["store_quantity_available_by_platform"] = json::Json{{"google_play", true}};
    }
    catalogueRoutes().setCatalogue(sold);
    forgetCachedFullPackageListForTesting();
  }

  std::shared_ptr<app::testing::ScriptedStore> store;
};

TEST_F(StoreRouteTlsTest, TheStoreRouteListsTheCatalogueAndBuysThePickedProductThroughTheStore) {
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false) << "a store is installed and its catalogue loaded";
  EXPECT_TRUE(world().shows(kStoreRouteViewKey));
  ASSERT_FALSE(store->productQueries.empty()) << "the page's reload asked the store for its catalogue";

  // The page opens in subscription mode, which this store does not sell: one-time lists the
  // three products shortest first and selects the term the page was opened for.
  world().tap(PurchaseModeToggle::kOneTimeKey);
  ASSERT_TRUE(world().settle([&] { return !page._storeProducts.empty(); }));
  EXPECT_FALSE(page._storeSubscription);
  ASSERT_EQ(page._storeProducts.size(), 3u);
  EXPECT_EQ(page._storeProducts[0].id, kMonth);
  EXPECT_EQ(page._storeProducts[2].id, kYear);
  EXPECT_EQ(page._selectedProductId, kQuarter);
  EXPECT_TRUE(world().shows(kStorePlanKeyPrefix + std::string(kYear)));
  ASSERT_TRUE(world().settle([&] { return world().shows(kStoreActionBarKey) && world().shows(kStoreBuyKey); }));
  world().screenshot("store_route_plans");

  world().tap(kStorePlanKeyPrefix + std::string(kYear));
  EXPECT_EQ(page._selectedProductId, kYear);
  EXPECT_TRUE(page._storePlanTouched);
  ASSERT_TRUE(world().settle([&] { return page._accountInfoFuture && page._accountInfoFuture->isReady(); }));
  world().tap(kStoreBuyKey);
  ASSERT_TRUE(world().settle([&] { return !store->buys.empty() || (!page._storePurchasing && page._storeError); }))
      << "error: " << page._storeError.value_or("none");
  ASSERT_EQ(store->buys.size(), 1u) << "error: " << page._storeError.value_or("none");
  EXPECT_EQ(store->buys[0].param.productDetails.id, kYear);
  EXPECT_TRUE(store->buys[0].consumable) << "a one-time product";
  EXPECT_TRUE(page._storePurchasing) << "the attempt waits for the store's answer";

  // The user closes the store's sheet: the attempt ends and the page may buy again.
  store->deliver({app::testing::storeUpdate(kYear, StorePurchaseStatus::canceled)});
  ASSERT_TRUE(world().settle([&] { return !page._storePurchasing; }));
  EXPECT_FALSE(page._storeBuyBusy);
  EXPECT_FALSE(page._storeError.has_value());
}

TEST_F(StoreRouteTlsTest, AutoRenewalWhileAStoreSubscriptionIsHeldShowsTheBlockedDialog) {
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  world().tap(PurchaseModeToggle::kOneTimeKey);
  ASSERT_TRUE(world().settle([&] { return !page._storeSubscription && !page._storeProducts.empty(); }));
  page.rebuild([&] { page._storeSubscriptionBought = true; });
  world().tap(PurchaseModeToggle::kRecurringKey);
  ASSERT_TRUE(world().settle([&] { return world().shows(SubscriptionBlockedDialog::kKey); }));
  EXPECT_FALSE(page._storeSubscription) << "the renewal mode stays off";
  world().screenshot("store_subscription_blocked");
  world().tap(SubscriptionBlockedDialog::kCloseKey);
  ASSERT_TRUE(world().settle([&] { return !world().shows(SubscriptionBlockedDialog::kKey); }));
  EXPECT_FALSE(page._storeSubscription);

  page.rebuild([&] { page._storeSubscriptionBought = false; });
  world().tap(PurchaseModeToggle::kRecurringKey);
  ASSERT_TRUE(world().settle([&] { return page._storeSubscription; }));
  EXPECT_FALSE(world().shows(SubscriptionBlockedDialog::kKey));
}

TEST_F(StoreRouteTlsTest, AStoreThatIsNotThereOrWhoseQueryFailsSendsThePageToTheWebRoute) {
  struct Case {
    const char* name;
    bool available;
    std::optional<StoreError> queryError;
  } cases[] = {
      {"store unavailable", false, std::nullopt},
      // Nothing came with the failure (a partial answer with products counts as loaded).
      {"query failed", true, StoreError{.source = "store", .code = "error", .message = "billing broke"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MyPurch::resetForTest();
    store->available = c.available;
    store->queryError = c.queryError;
    if (c.queryError) store->products.clear();
    const int asked = store->availabilityQueries;
    useWorld({"en", 1}, kNarrow);
    world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams", .initialTermMonths = 3});
    ASSERT_TRUE(world().settle([&] { return world().isOpen() && world().page()._webRoute == true; }))
        << "route " << world().page()._webRoute.value_or(false);
    EXPECT_GT(store->availabilityQueries, asked) << "the page asked the store first";
    EXPECT_FALSE(world().shows(kStoreRouteViewKey));
    EXPECT_FALSE(world().page()._storeCatalogLoading);
  }
}

TEST_F(StoreRouteTlsTest, SharedQuotesAreAskedForTheStorefrontOfTheSingleSeatOffers) {
  // Amsterdam's shared seats are sold on the play store.
  json::Json sold = catalogue();
  for (json::Json& price : sold[0]["packages"][0]["pricing"]) {
    price["shared_vpn"]["store_available_by_platform"] = json::Json{{"google_play", true}};
  }
  catalogueRoutes().setCatalogue(sold);
  forgetCachedFullPackageListForTesting();
  store->products.push_back(product(kSharedMonth, "$2.00", 2.0));
  store->products.push_back(product(kSharedQuarter, "$5.40", 5.4));
  store->country = " nl ";
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  ASSERT_FALSE(MyPurch::loadedSharedOffers().empty());

  page._sharedTier = true;
  const int generation = page._sharedQuoteGeneration;
  toolkit::async::Future<void> refreshed = refreshSharedNativeQuotes(page.self());
  // The shared tariff may start a refresh of its own meanwhile; the newest one publishes.
  ASSERT_TRUE(world().settle([&] { return refreshed.isReady() && !page._sharedQuotesLoading; }));
  EXPECT_FALSE(refreshed.hasError());
  EXPECT_GT(page._sharedQuoteGeneration, generation);
  EXPECT_EQ(page._sharedQuoteStorefront, "NL") << "trimmed and upper-cased";
  ASSERT_EQ(page._sharedQuotes.size(), 2u);
  ASSERT_TRUE(page._sharedQuotes.contains(std::string(kSharedMonth) + "|"));
  EXPECT_EQ(page._sharedQuotes.at(std::string(kSharedMonth) + "|").pricingId, "501-m1");
  EXPECT_EQ(page._sharedQuotes.at(std::string(kSharedQuarter) + "|").pricingId, "501-m3");
  const json::Json asked = renewals().received(Family::storeQuote);
  ASSERT_GE(asked.size(), 2u);
  for (const json::Json& request : asked) {
    bool territory = false;
    for (const json::Json& pair : request["query"]) territory |= pair[0] == "territory" && pair[1] == "NL";
    EXPECT_TRUE(territory) << request.dump();
  }

  // A storefront that is not two letters clears them.
  store->country = "NLD";
  toolkit::async::Future<void> again = refreshSharedNativeQuotes(page.self());
  ASSERT_TRUE(world().settle([&] { return again.isReady() && !page._sharedQuotesLoading; }));
  EXPECT_TRUE(page._sharedQuotes.empty());
  EXPECT_EQ(page._sharedQuoteStorefront, std::nullopt);
}

TEST_F(StoreRouteTlsTest, PlanRowsPriceEachTermAgainstTheMonthAndMarkTheBestValue) {
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  world().tap(PurchaseModeToggle::kOneTimeKey);
  ASSERT_TRUE(world().settle([&] { return page._storeProducts.size() == 3u; }));
  // A year at 39.99 against 4.99 a month saves the most per month; three months at 12.99 save too.
  EXPECT_EQ(ui::find::text(world().tr("annual_best_price")).count(), 1u);
  const std::optional<std::string> yearValue =
      termValue(*world().screen().texts(), "39.99", "USD", std::string("4.99"), 12, std::string("$39.99"));
  ASSERT_TRUE(yearValue.has_value());
  EXPECT_TRUE(world().showsText(*yearValue)) << *yearValue;
  EXPECT_TRUE(world().showsText(
      *termValue(*world().screen().texts(), "12.99", "USD", std::string("4.99"), 3, std::string("$12.99"))));
  EXPECT_EQ(world().shows(kStoreBenefitsKey), !tariffTabsShown(page));
  EXPECT_FALSE(world().shows(kStoreManageSubscriptionKey));
  world().screenshot("store_route_term_values");

  // A store subscription bought here: the store's management page is offered.
  page.rebuild([&] { page._storeSubscriptionBought = true; });
  ASSERT_TRUE(world().settle([&] { return world().shows(kStoreManageSubscriptionKey); }));
}

TEST_F(StoreRouteTlsTest, TheOneTimeCountGoesUpToWhatTheStoreSellsForTheTerm) {
  store->products.push_back(product(kYearOfThree, "$99.99", 99.99));
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  world().tap(PurchaseModeToggle::kOneTimeKey);
  ASSERT_TRUE(world().settle([&] { return !page._storeProducts.empty(); }));
  world().tap(kStorePlanKeyPrefix + std::string(kYear));
  ASSERT_EQ(page._selectedProductId, kYear);
  EXPECT_EQ(storeOneTimeMax(page), 3) << "the store sells a year for three places in one purchase";
  ASSERT_TRUE(world().settle([&] { return world().shows("store-one-time-quantity"); }));

  page.rebuild([&] { page._oneTimeCountChoice = 5; });
  EXPECT_EQ(storeOneTimeCount(page), 3) << "no more than the store sells";
  ASSERT_TRUE(world().settle([&] { return world().shows("store-one-time-total"); }));
  EXPECT_EQ(world().textOf("store-one-time-total"),
            world().tr("one_time_quantity_total", {{"quantity", "3"}, {"price", "$99.99"}}));
  EXPECT_TRUE(world().showsText("$99.99")) << "the year's row shows the price of the three places";
  EXPECT_TRUE(world().showsText(world().screen().texts()->plural("plan_price_for_vpns", 3)));
  world().screenshot("store_route_one_time_three");

  // A term the store sells only singly keeps one place.
  world().tap(kStorePlanKeyPrefix + std::string(kMonth));
  EXPECT_EQ(storeOneTimeMax(page), 1);
  EXPECT_EQ(storeOneTimeCount(page), 1);
}

TEST_F(StoreRouteTlsTest, AutoRenewalShowsTheQuantityBlockAndTheStoreTermsOfTheSelectedOffer) {
  using app::testing::listedProduct;
  using app::testing::recurringPhase;
  using app::testing::storeSubscriptionOffer;
  store->products = listedProduct(kSubMonth, {storeSubscriptionOffer(std::nullopt, {recurringPhase("$4.99", 4990000, "P1M")})});
  app::testing::append(store->products,
                       listedProduct(kSubYear, {storeSubscriptionOffer(std::nullopt, {recurringPhase("$39.99", 39990000, "P1Y")})},
                                     39.99));
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  ASSERT_TRUE(world().settle([&] { return page._storeSubscription && !page._storeProducts.empty(); }));
  ASSERT_TRUE(page._selectedProductId.has_value());
  ASSERT_TRUE(world().settle([&] { return world().shows(kStoreQuantityKey); }));
  EXPECT_TRUE(world().shows(kStoreTrialNoticeKey)) << "the selected subscription's renewal terms";
  EXPECT_FALSE(world().shows(kStoreQuantityPriceKey)) << "one location needs no total";
  // The bar names the selected month's renewal period under its amount.
  ASSERT_EQ(page._selectedProductId, kSubMonth);
  ASSERT_TRUE(world().settle([&] { return world().shows("checkout-amount-note"); }));
  EXPECT_TRUE(world().showsText(world().tr("store_period_month")));

  // Two locations: the store sells no such tier, so there is no price for it.
  world().tap(SubscriptionQuantitySelector::kPlusKey);
  ASSERT_TRUE(world().settle([&] { return page._storeQuantity == 2 && world().shows(kStoreQuantityPriceKey); }));
  EXPECT_TRUE(world().showsText(world().tr("subscription_quantity_unavailable")));
  world().screenshot("store_route_quantity_unavailable");
}

TEST_F(StoreRouteTlsTest, APurchaseThatStartedATrialEndsOnTheTrialConfirmationWhichTheUserCloses) {
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  toolkit::async::Future<void> shown =
      showPurchaseSuccessAndGoHome(page.self(), page._trialPageAccountRevision, [&page] { return page._consumerCurrent(); },
                                   std::nullopt, TrialActivation{});
  ASSERT_TRUE(world().settle([&] { return world().shows(TrialActivatedPage::kStartKey); }));
  EXPECT_FALSE(world().shows(kPurchaseSuccessKey)) << "not the overlay that closes itself";
  world().advance(std::chrono::seconds(4));
  EXPECT_TRUE(world().shows(TrialActivatedPage::kStartKey)) << "it stays until the user closes it";
  world().screenshot("store_route_trial_activated");
  world().tap(TrialActivatedPage::kStartKey);
  ASSERT_TRUE(world().settle([&] { return shown.isReady() && world().closed.isReady(); }));
  EXPECT_EQ(world().closed.value(), std::optional<bool>(true));
}

TEST_F(StoreRouteTlsTest, SharedProductsAreListedWhenTheBackendsQuoteMatchesTheStorePrice) {
  sellSharedSeatsOnTheStore();
  // The backend quotes a seat at 4.99 USD.
  store->products.push_back(product(kSharedMonth, "$4.99", 4.99));
  store->products.push_back(product(kSharedQuarter, "$5.40", 5.4));
  store->country = "NL";
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  page.rebuild([&] {
    page._sharedTier = true;
    page._storeSubscription = false;
  });
  toolkit::async::Future<void> refreshed = refreshSharedNativeQuotes(page.self());
  ASSERT_TRUE(world().settle([&] { return refreshed.isReady() && !page._sharedQuotesLoading; }));
  page.rebuild([&] { getProducts(page); });
  ASSERT_EQ(page._sharedQuotes.size(), 2u);
  const SharedStoreQuote& month = page._sharedQuotes.at(std::string(kSharedMonth) + "|");
  EXPECT_EQ(month.pricePolicy, "exact_third");
  EXPECT_EQ(month.basisCurrency, "USD");
  ASSERT_TRUE(month.expiresAt.has_value());

  // The month's store price is the quote's; the quarter's is not, so only the month is sold.
  ASSERT_EQ(page._storeProducts.size(), 1u);
  EXPECT_EQ(page._storeProducts[0].id, kSharedMonth);
  EXPECT_EQ(page._selectedProductId, kSharedMonth);
  ASSERT_TRUE(world().settle([&] { return world().shows(kStorePlanKeyPrefix + std::string(kSharedMonth)); }));
  EXPECT_FALSE(world().shows(kStorePlanKeyPrefix + std::string(kSharedQuarter)));
  // The quotes are asked again a minute before they expire.
  EXPECT_NE(page._sharedQuoteTimer, nullptr);
  world().screenshot("store_route_shared_month");
}

// A store trial as this page sells it: the store lists the month's subscription with its
// 7-day trial, the bar offers the trial ("store_try_free") but takes no subscription, and the
// standard offer beside it ("store_pay_now") waits for the subscription check and stops
// there; no order reaches the backend and the store is never asked.
TEST_F(StoreRouteTlsTest, AStoreTrialIsOfferedButASubscriptionStopsAtTheSubscriptionCheck) {
  store->products = app::testing::listedSubscription(kSubMonth, "$4.99", "P1M");
  SubscriptionPageState& page = openPage();
  ASSERT_EQ(page._webRoute, false);
  ASSERT_TRUE(world().settle([&] { return page._storeSubscription && page._selectedProductId == kSubMonth; }));
  ASSERT_TRUE(world().settle([&] { return page._accountInfoFuture && page._accountInfoFuture->isReady(); }));
  ASSERT_TRUE(world().settle([&] { return world().shows(kStorePayNowKey); }));
  EXPECT_TRUE(world().showsText(world().tr("store_try_free")));
  const std::size_t asked = server->requests().size();
  world().tap(kStoreBuyKey);
  world().advance(std::chrono::seconds(1));
  EXPECT_FALSE(page._storePurchasing) << "the trial button takes no subscription";

  world().tap(kStorePayNowKey);
  ASSERT_TRUE(world().settle([&] { return page._storePurchasing; }));
  world().advance(std::chrono::seconds(6));
  ASSERT_TRUE(world().settle([&] { return !page._storePurchasing; }));
  EXPECT_TRUE(world().showsText(world().tr("checkout_subscription_check_pending")));
  const auto seen = server->requests();
  for (std::size_t i = asked; i < seen.size(); ++i) EXPECT_NE(seen[i].route, "/orders/create");
  EXPECT_TRUE(store->buys.empty());
}

}  // namespace
}  // namespace korvel::app
