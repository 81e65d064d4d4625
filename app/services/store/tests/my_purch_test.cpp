#include "app/services/store/purchases/my_purch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/store/store_catalog_probe.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/ids/store_product_ids.h"
#include "app/services/store/tests/scripted_store.h"
#include "app/services/store/tests/store_test_products.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// The store service as the process starts it, on virtual time.
class MyPurchTest : public ::testing::Test {
 protected:
  MyPurchTest() { MyPurch::resetForTest(); }
  ~MyPurchTest() override { MyPurch::resetForTest(); }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
};

bool failsWithMissingPlugin(const async::Future<void>& future) {
  try {
    future.value();
  } catch (const StorePluginMissing&) {
    return true;
  } catch (...) {
  }
  return false;
}

TEST_F(MyPurchTest, EveryLoadFailsAtOnceAndLeavesTheCatalogueEmptyWithoutAFailureReason) {
  async::Future<void> first = MyPurch::getPurchases();
  executor.runUntilIdle();
  ASSERT_TRUE(first.isReady());
  EXPECT_TRUE(failsWithMissingPlugin(first));
  // The first load already fails where the recovery subscribes to the purchase stream.
  EXPECT_TRUE(MyPurch::recoveryStarted());
  EXPECT_TRUE(MyPurch::productIds().empty());

  async::Future<void> second = MyPurch::getPurchases();
  executor.runUntilIdle();
  EXPECT_TRUE(failsWithMissingPlugin(second));
  // A later load gets as far as asking whether a store is there.
  EXPECT_EQ(MyPurch::productIds().size(), 334u);
  EXPECT_TRUE(MyPurch::offers().empty());
  EXPECT_TRUE(MyPurch::productDetailsList().empty());
  EXPECT_EQ(MyPurch::catalogFailure(), std::nullopt);
  EXPECT_EQ(MyPurch::catalogFailureDetail(), std::nullopt);
  EXPECT_EQ(emptyStoreCatalogKeys(MyPurch::catalogFailure(), true),
            (std::vector<std::string>{"products_not_available", "products_pay_on_site"}));
}

TEST_F(MyPurchTest, CallersOfOneLoadShareItAndALaterCallStartsANewOne) {
  async::Future<void> a = MyPurch::getPurchases();
  async::Future<void> b = MyPurch::getPurchases();
  executor.runUntilIdle();
  // One load, one failure.
  EXPECT_EQ(a.error(), b.error());
  EXPECT_TRUE(failsWithMissingPlugin(b));
  async::Future<void> later = MyPurch::getPurchases();
  executor.runUntilIdle();
  EXPECT_TRUE(failsWithMissingPlugin(later));
  EXPECT_NE(later.error(), a.error());
  EXPECT_TRUE(MyPurch::recoveryStarted());
}

TEST_F(MyPurchTest, NoOfferIsFoundAndTheStorefrontCountryRaises) {
  MyPurch::getPurchases().ignore();
  executor.runUntilIdle();
  EXPECT_EQ(MyPurch::offerById(std::nullopt), std::nullopt);
  EXPECT_EQ(MyPurch::offerById(std::string("app.korvelvpn.subscription.month")), std::nullopt);
  EXPECT_EQ(MyPurch::offerForQuantity(3, 5), std::nullopt);
  EXPECT_EQ(MyPurch::offerForOneTime(1, 4, true), std::nullopt);
  EXPECT_EQ(MyPurch::standardOfferForDuration(12, true), std::nullopt);
  EXPECT_EQ(MyPurch::sharedSubscriptionOffer(1, true), std::nullopt);
  EXPECT_TRUE(MyPurch::loadedSharedOffers().empty());
  const StoreOffer kept{.details = {.id = "app.korvelvpn.subscription.month", .price = "$4.99", .rawPrice = 4.99},
                        .price = "$4.99",
                        .period = "P1M"};
  EXPECT_EQ(MyPurch::resolveOffer(kept), std::nullopt);
  EXPECT_THROW(MyPurch::offerForOneTime(2, 1, true), StoreProductIdError);
  EXPECT_THROW(MyPurch::storeCountryCode().ignore(), StorePluginMissing);
}

TEST_F(MyPurchTest, ABuyFailsBeforeTellingAnyCallback) {
  int told = 0;
  StoreBuyCallbacks callbacks{.onCanceled = [&] { ++told; },
                              .onError = [&](const std::string&) { ++told; },
                              .onResult = [&](bool) { ++told; },
                              .onRefused = [&](const StoreRefusal&) { ++told; }};
  async::Future<void> bought = MyPurch::buy(StoreBuyRequest{.productId = "app.korvelvpn.subscription.month"}, callbacks);
  executor.runUntilIdle();
  ASSERT_TRUE(bought.isReady());
  EXPECT_TRUE(failsWithMissingPlugin(bought));
  EXPECT_EQ(told, 0);
}

TEST_F(MyPurchTest, RestoreTellsTheStoreFailureAndRecoveryIsNotTriedAgain) {
  std::vector<std::string> messages;
  MyPurch::restore(std::nullopt, [&](const std::string& message) { messages.push_back(message); }).ignore();
  MyPurch::restore(std::nullopt, [&](const std::string& message) { messages.push_back(message); }).ignore();
  ASSERT_EQ(messages.size(), 2u);
  // The first restore fails where the recovery subscribes, the second at the restore itself.
  EXPECT_NE(messages[0].find("purchaseStream"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("restorePurchases"), std::string::npos) << messages[1];
}

TEST_F(MyPurchTest, TheProbeAnswersUnresponsiveAtOnceWithoutWaitingForItsBound) {
  auto cancel = std::make_shared<StoreCatalogCancel>();
  async::Future<StoreCatalogOutcome> outcome = StoreCatalogProbe::load(cancel);
  const time::MonoTime asked = clock.now();
  executor.runUntilIdle();
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), StoreCatalogOutcome::unresponsive);
  EXPECT_EQ(clock.now(), asked);
  // The probe took its abort off the token when it finished.
  EXPECT_TRUE(cancel->callbacks.empty());
  executor.advance(30s);
}

TEST_F(MyPurchTest, AProbeOfACancelledTokenAnswersThroughAPendingResult) {
  auto cancel = std::make_shared<StoreCatalogCancel>();
  cancel->cancel();
  async::Future<StoreCatalogOutcome> outcome = StoreCatalogProbe::load(cancel);
  EXPECT_FALSE(outcome.isReady());
  executor.runUntilIdle();
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), StoreCatalogOutcome::unresponsive);
  // No load was started for it.
  EXPECT_FALSE(MyPurch::recoveryStarted());
}

constexpr const char* kMonth = "app.korvelvpn.subscription.month";
constexpr const char* kSharedMonth = "app.korvelvpn.shared.sub.month";

std::vector<std::string> listed(const std::vector<StoreOffer>& offers) {
  std::vector<std::string> ids;
  for (const StoreOffer& offer : offers) ids.push_back(offer.productId() + (offer.trial ? "+trial" : ""));
  return ids;
}

// The same service with a scripted store installed.
class MyPurchStoreTest : public MyPurchTest {
 protected:
  MyPurchStoreTest() { TrialAtCheckout::instance().reset(); }
  ~MyPurchStoreTest() override {
    installStorePlugin(nullptr);
    TrialAtCheckout::instance().reset();
  }

  // One whole load; fails the test when it raised.
  void load() {
    async::Future<void> loaded = MyPurch::getPurchases();
    executor.runUntilIdle();
    ASSERT_TRUE(loaded.isReady());
    ASSERT_FALSE(loaded.hasError());
  }

  std::shared_ptr<testing::ScriptedStore> store = testing::ScriptedStore::install();
};

// A personal monthly plan with its trial, a one-time month, a subscription tier, a one-time
// gift and a gift subscription.
std::vector<StoreProductDetails> personalCatalogue() {
  using namespace testing;
  std::vector<StoreProductDetails> products = {oneTimeProduct("app.korvelvpn.purchase.month", "$9.99"),
                                               oneTimeProduct("app.korvelvpn.gift.1month.q1", "$5.99")};
  append(products, listedSubscription(kMonth, "$4.99", "P1M"));
  append(products, listedSubscription("app.korvelvpn.subscription.qty5.month", "$19.99", "P1M"));
  append(products, listedSubscription("app.korvelvpn.gift.sub.3months", "$12.99", "P3M"));
  return products;
}

TEST_F(MyPurchStoreTest, ALoadOffersTheTrialWhileAllowedAndThePaidPlanOnceTrialsAreRefused) {
  store->products = personalCatalogue();
  load();
  // 334 ids in batches of 20.
  EXPECT_EQ(store->productQueries.size(), 17u);
  EXPECT_EQ(MyPurch::catalogFailure(), std::nullopt);
  EXPECT_EQ(listed(MyPurch::offers()), (std::vector<std::string>{"app.korvelvpn.purchase.month", kMonth + std::string("+trial")}));
  ASSERT_TRUE(MyPurch::offerById(std::string(kMonth)));
  EXPECT_TRUE(MyPurch::offerById(std::string(kMonth))->trial);
  ASSERT_TRUE(MyPurch::standardOfferForDuration(1));
  EXPECT_FALSE(MyPurch::standardOfferForDuration(1)->trial);
  EXPECT_EQ(MyPurch::selectedTrialAllowed(), true);
  // Tiers and gifts are reachable, not listed.
  EXPECT_TRUE(MyPurch::offerForQuantity(1, 5));
  EXPECT_EQ(MyPurch::productDetailsList().size(), 3u);
  EXPECT_EQ(MyPurch::productDetailsById("app.korvelvpn.gift.1month.q1")->price, "$5.99");
  ASSERT_TRUE(MyPurch::giftSubscriptionOffers().contains("app.korvelvpn.gift.sub.3months"));
  EXPECT_FALSE(MyPurch::offerById(std::string("app.korvelvpn.gift.sub.3months")));
  EXPECT_EQ(MyPurch::storeCountryCode().value(), "US");

  // Refusing trials re-selects from the loaded products, without asking the store again.
  TrialAtCheckout::instance().record(false, MyAPI::accountRevision().value());
  EXPECT_EQ(store->productQueries.size(), 17u);
  EXPECT_EQ(MyPurch::selectedTrialAllowed(), false);
  EXPECT_EQ(listed(MyPurch::offers()), (std::vector<std::string>{"app.korvelvpn.purchase.month", kMonth}));
  EXPECT_FALSE(MyPurch::offerById(std::string(kMonth))->trial);
  // A new account revision forgets the refusal, and the trial comes back.
  MyAPI::accountRevision().raise();
  EXPECT_TRUE(MyPurch::offerById(std::string(kMonth))->trial);
}

TEST_F(MyPurchStoreTest, AnEmptyOrFailedCatalogueSaysWhyAndTheProbeAnswersAccordingly) {
  struct Case {
    const char* name;
    bool available;
    std::vector<StoreProductDetails> products;
    std::optional<StoreError> error;
    std::optional<StoreCatalogFailure> failure;
    std::optional<std::string> detail;
    StoreCatalogOutcome outcome;
    std::size_t offers;
  };
  const StoreError refused{.source = "play", .code = "6", .message = " Service unavailable ", .details = "try later"};
  const Case cases[] = {
      {"store unavailable", false, personalCatalogue(), std::nullopt, StoreCatalogFailure::storeUnavailable,
       std::nullopt, StoreCatalogOutcome::loaded, 0},
      {"nothing published", true, {}, std::nullopt, StoreCatalogFailure::noProductsPublished, std::nullopt,
       StoreCatalogOutcome::loaded, 0},
      {"query error, only shared offers", true, testing::listedSubscription(kSharedMonth, "$2.99", "P1M"), refused,
       StoreCatalogFailure::queryFailed, "6: Service unavailable: try later", StoreCatalogOutcome::refused, 1},
      {"query error, nothing found", true, {}, StoreError{.code = "  ", .message = "Billing gone"},
       StoreCatalogFailure::queryFailed, "Billing gone", StoreCatalogOutcome::refused, 0},
      {"query error, a personal offer loaded", true, personalCatalogue(), refused, std::nullopt, std::nullopt,
       StoreCatalogOutcome::loaded, 2},
  };
  for (const Case& c : cases) {
    store->available = c.available;
    store->products = c.products;
    store->queryError = c.error;
    async::Future<StoreCatalogOutcome> outcome = StoreCatalogProbe::load();
    executor.runUntilIdle();
    ASSERT_TRUE(outcome.isReady()) << c.name;
    EXPECT_EQ(outcome.value(), c.outcome) << c.name;
    EXPECT_EQ(MyPurch::catalogFailure(), c.failure) << c.name;
    EXPECT_EQ(MyPurch::catalogFailureDetail(), c.detail) << c.name;
    EXPECT_EQ(MyPurch::offers().size(), c.offers) << c.name;
    EXPECT_EQ(MyPurch::offersById().empty(), c.offers == 0) << c.name;
  }
  // The unavailable store was not asked for products; a batch answered with an error was
  // asked a second time.
  EXPECT_EQ(store->productQueries.size(), 17u + 3u * 2u * 17u);
}

TEST_F(MyPurchStoreTest, AStoreThatDoesNotSayWhetherItIsAvailableCountsAsUnavailableAfterEightSeconds) {
  store->products = personalCatalogue();
  store->holdAvailability = true;
  async::Future<void> loaded = MyPurch::getPurchases();
  executor.advance(7999ms);
  EXPECT_FALSE(loaded.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(loaded.isReady());
  EXPECT_FALSE(loaded.hasError());
  EXPECT_EQ(MyPurch::catalogFailure(), StoreCatalogFailure::storeUnavailable);
  EXPECT_TRUE(store->productQueries.empty());
}

TEST_F(MyPurchStoreTest, TheProbeGivesUpAfterTwentySecondsWhileTheLoadGoesOn) {
  store->products = personalCatalogue();
  store->holdQueries = true;
  auto cancel = std::make_shared<StoreCatalogCancel>();
  async::Future<StoreCatalogOutcome> outcome = StoreCatalogProbe::load(cancel);
  executor.advance(19999ms);
  EXPECT_FALSE(outcome.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), StoreCatalogOutcome::unresponsive);
  EXPECT_TRUE(cancel->callbacks.empty());
  // Every query of the first wave timed out after 12 s and was asked again.
  EXPECT_EQ(store->productQueries.size(), 8u);
  // Each batch gets two 12 s attempts; five waves later the load ends with every id unfound.
  executor.advance(100s);
  EXPECT_EQ(store->productQueries.size(), 34u);
  EXPECT_EQ(MyPurch::catalogFailure(), StoreCatalogFailure::queryFailed);
  EXPECT_EQ(MyPurch::catalogFailureDetail(), "query_failed: Catalog batch could not be loaded");
  // Answers that come after their bound change nothing.
  store->answerHeldQueries();
  executor.runUntilIdle();
  EXPECT_TRUE(MyPurch::offers().empty());
}

TEST_F(MyPurchStoreTest, AKeptOfferResolvesOnlyWhileTheStoreStillSellsItAsItWas) {
  using namespace testing;
  std::vector<StoreProductDetails> products = personalCatalogue();
  append(products, listedProduct(kMonth, {storeSubscriptionOffer("intro-80",
                                                                 {pricingPhase("$0.99", 990000, "P1M", StoreRecurrenceMode::finite, 1),
                                                                  recurringPhase("$4.99", 4990000, "P1M")},
                                                                 "base")}));
  store->products = products;
  load();
  const StoreOffer paid = *MyPurch::standardOfferForDuration(1);
  const StoreOffer trial = *MyPurch::offerById(std::string(kMonth));
  const std::optional<StoreOffer> intro = MyPurch::promoOffer(kMonth, "base", "intro-80");
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->nextPrice, "$4.99");
  const StoreOffer gift = *MyPurch::giftSubscriptionOffers().get("app.korvelvpn.gift.sub.3months");
  for (const StoreOffer& kept : {paid, trial, *intro, gift}) EXPECT_EQ(MyPurch::resolveOffer(kept), kept) << kept.fingerprint();

  // The store raised the monthly price; the gift stayed as it was.
  for (StoreProductDetails& details : products) {
    if (details.id != kMonth) continue;
    for (StoreSubscriptionOfferDetails& offer : *details.subscriptionOffers) {
      offer.pricingPhases.back() = recurringPhase("$5.49", 5490000, "P1M");
    }
  }
  store->products = products;
  load();
  for (const StoreOffer& kept : {paid, trial, *intro}) EXPECT_EQ(MyPurch::resolveOffer(kept), std::nullopt) << kept.fingerprint();
  EXPECT_EQ(MyPurch::resolveOffer(gift), gift);
  const StoreOffer repriced = *MyPurch::standardOfferForDuration(1);
  EXPECT_EQ(repriced.price, "$5.49");
  EXPECT_EQ(MyPurch::resolveOffer(repriced), repriced);
  // A trial is not resolved as the paid offer of its id.
  StoreOffer asPaid = *MyPurch::offerById(std::string(kMonth));
  asPaid.trial = false;
  EXPECT_EQ(MyPurch::resolveOffer(asPaid), std::nullopt);
}

TEST_F(MyPurchStoreTest, CallersDuringALoadShareItsOneQuery) {
  store->products = personalCatalogue();
  store->holdQueries = true;
  async::Future<void> a = MyPurch::getPurchases();
  async::Future<void> b = MyPurch::getPurchases();
  executor.runUntilIdle();
  while (store->heldQueries() > 0) {
    store->answerHeldQueries();
    executor.runUntilIdle();
  }
  ASSERT_TRUE(a.isReady() && b.isReady());
  EXPECT_FALSE(a.hasError() || b.hasError());
  EXPECT_EQ(store->productQueries.size(), 17u);
  EXPECT_EQ(store->availabilityQueries, 1);
  EXPECT_EQ(MyPurch::offers().size(), 2u);
}

TEST(StoreCatalogKeysTest, EachFailureHasItsLineAndGatewayPaymentAddsTheSiteLine) {
  struct Case {
    std::optional<StoreCatalogFailure> failure;
    bool gateway;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {std::nullopt, false, {"products_not_available"}},
      {StoreCatalogFailure::storeUnavailable, false, {"products_store_unavailable"}},
      {StoreCatalogFailure::queryFailed, true, {"products_query_failed", "products_pay_on_site"}},
      {StoreCatalogFailure::noProductsPublished, true, {"products_not_published", "products_pay_on_site"}},
  };
  for (const Case& c : cases) EXPECT_EQ(emptyStoreCatalogKeys(c.failure, c.gateway), c.keys);
}

TEST(StoreCatalogKeysTest, ARefusalDetailJoinsTrimmedMessageAndDetails) {
  EXPECT_EQ(storeRefusalDetail(std::nullopt), std::nullopt);
  EXPECT_EQ(storeRefusalDetail(StoreError{.code = "12", .message = "  ", .details = " "}), std::nullopt);
  EXPECT_EQ(storeRefusalDetail(StoreError{.message = " Billing unavailable ", .details = "code 3\n"}),
            "Billing unavailable: code 3");
  EXPECT_EQ(storeRefusalDetail(StoreError{.message = "", .details = "only details"}), "only details");
}

}  // namespace
}  // namespace korvel::app
