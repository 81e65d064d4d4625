#pragma once

// MyPurch: the app-store purchase service (one per process, every member static): the store
// catalogue and its offers, the purchase, the restore of earlier purchases.
//
// This platform has no app store. The store plug-in (plugin/store_plugin.h) fails every call
// at once, so:
//   co_await MyPurch::getPurchases();          // throws StorePluginMissing; the catalogue
//                                              // stays empty and catalogFailure() none
//   MyPurch::offerById(id) == std::nullopt;    // for every id
//   MyPurch::storeCountryCode();               // throws StorePluginMissing
//   emptyStoreCatalogKeys(std::nullopt, true) == {"products_not_available", "products_pay_on_site"}
//   MyPurch::buy(...)                          // fails before any callback is told anything
//   MyPurch::restore(scope, onMessage);        // onMessage(the plug-in's error text)
// and the purchase screens take the web (payment gateway) route.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/store/catalog/store_offer.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/store_product_id_sets.h"
#include "app/services/store/refusal/store_refusal.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// Why the last catalogue load produced no usable catalogue.
enum class StoreCatalogFailure { storeUnavailable, queryFailed, noProductsPublished };

// The lines the purchase screen shows under an empty catalogue: the failure's line
// ("products_store_unavailable", "products_query_failed", "products_not_published", or
// "products_not_available" without one), then "products_pay_on_site" when the account may pay
// through a payment gateway.
std::vector<std::string> emptyStoreCatalogKeys(std::optional<StoreCatalogFailure> failure, bool gatewayAllowed);

// A store error's message and details, each trimmed, the non-empty ones joined by ": "; none
// when both are empty or there is no error.
std::optional<std::string> storeRefusalDetail(const std::optional<StoreError>& error);

// What a buy asks for.
struct StoreBuyRequest {
  std::string productId;
  std::optional<AccountRequestScope> account;
  std::string clientId;
  std::optional<StoreOffer> offer;
  std::optional<bool> recurring;
  std::string invoiceId;
  std::function<bool()> isCurrent;
  // The backend quote a shared seat is bought under (its id), when there is one.
  std::optional<std::string> sharedStoreQuoteId;
  int quantity = 1;
  std::optional<std::string> androidUpgradeFrom;
  bool subscriptionUpgrade = false;
  bool giftPurpose = false;
};

// The outcome callbacks of a buy: each outcome is told at most once.
struct StoreBuyCallbacks {
  std::function<void()> onCanceled;
  std::function<void(const std::string&)> onError;
  std::function<void(bool)> onResult;
  std::function<void(const StoreRefusal&)> onRefused;
};

class MyPurch {
 public:
  // Starts a catalogue load, or joins the one running. Fails with the plug-in's error where
  // no store exists (here, always).
  static toolkit::async::Future<void> getPurchases();

  // The ids of the last catalogue query, in query order.
  static const std::vector<std::string>& productIds();
  static const std::vector<StoreOffer>& offers();
  static const std::vector<StoreProductDetails>& productDetailsList();
  static std::optional<StoreCatalogFailure> catalogFailure();
  static const std::optional<std::string>& catalogFailureDetail();

  static bool isSubscriptionProduct(std::string_view productId);
  static bool matchesPurchaseMode(const std::optional<std::string>& productId, bool recurring);
  static std::optional<StoreOffer> offerById(const std::optional<std::string>& productId);
  // Throws StoreProductIdError for a shared term outside 1, 3, 6, 12.
  static std::optional<StoreOffer> offerForOneTime(int months, int quantity, bool shared = false);
  static std::optional<StoreOffer> offerForQuantity(int months, int quantity, bool shared = false);
  static std::optional<StoreOffer> standardOfferForDuration(int months, bool shared = false);
  static std::optional<StoreOffer> sharedSubscriptionOffer(int months, bool trialWanted);
  static std::vector<StoreOffer> loadedSharedOffers();
  // The current catalogue's offer equal to `offer`; none when it changed or went.
  static std::optional<StoreOffer> resolveOffer(const StoreOffer& offer);
  // The loaded offer of the product with that base plan and offer id (a promo code's store
  // offer); none when the catalogue holds none, which is always so where no store exists.
  static std::optional<StoreOffer> promoOffer(std::string_view productId, std::string_view basePlanId,
                                              std::string_view offerId);

  // The storefront's country code; throws StorePluginMissing where no store exists.
  static std::string storeCountryCode();

  // Runs one store purchase. Where no store exists the future fails at once, before a
  // checkout owner is made or any callback is told anything.
  static toolkit::async::Future<void> buy(StoreBuyRequest request, StoreBuyCallbacks callbacks);

  // Restores earlier purchases for the account; `onMessage` is told the failure's text while
  // the scope is current. Here: the plug-in's error.
  static toolkit::async::Future<void> restore(std::optional<AccountRequestScope> scope,
                                              std::function<void(const std::string&)> onMessage);

  // Subscribes the delivery recovery to the purchase stream, once per process. Marks itself
  // started first; where no store exists the first call throws and later calls do nothing.
  static void initializeRecovery();
  static bool recoveryStarted();

  // Tests: a new process.
  static void resetForTest();

 private:
  static void resetPurchasesForTest();
};

}  // namespace korvel::app
