#include "app/services/store/my_purch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/store/store_catalog_probe.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/store_product_ids.h"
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
  EXPECT_THROW(MyPurch::storeCountryCode(), StorePluginMissing);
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
