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
//   MyPurch::restore(scope, onMessage, onDone); // onMessage(the plug-in's error text), onDone never
// and the purchase screens take the web (payment gateway) route.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/store/offer/store_offer.h"
#include "app/services/store/catalog/store_offer_map.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/ids/store_product_id_sets.h"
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
  // The service the purchase is for ("0" for a new one) and the identity to hand to the
  // store; without one the store gets "<invoice id>|<client id>|<service id>".
  std::string serviceId = "0";
  std::optional<std::string> storeAccountToken;
};

// A gift bought through a store, for the gift page.
struct StoreGiftPurchase {
  std::optional<AccountRequestScope> account;
  std::string clientId;
  // The backend's gift intent: its invoice, and the token that ties the store transaction
  // to the account.
  std::string intentId;
  std::optional<std::string> storeAccountToken;
  std::function<bool()> isCurrent;
  std::optional<StoreOffer> offer;
  std::function<void()> canceled;
  std::function<void(const std::string&)> failed;
  // Whether the purchase was delivered.
  std::function<void(bool)> completed;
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
  // Everything the store returned in the last load.
  static const std::vector<StoreProductDetails>& allStoreProducts();
  // The selected offer, the first paid offer and the gift subscription offer per id.
  static const StoreOfferMap& offersById();
  static const StoreOfferMap& paidOffersById();
  static const StoreOfferMap& giftSubscriptionOffers();
  // The trial permission the offers were last selected with; none before any selection.
  static std::optional<bool> selectedTrialAllowed();
  // Selects the offers again from the products already loaded when the trial permission
  // now differs from the one they were selected with (no store query). Runs by itself when
  // the trial policy or the account changes.
  static void reselectOffersIfTrialChanged();

  static bool isSubscriptionProduct(std::string_view productId);
  static bool matchesPurchaseMode(const std::optional<std::string>& productId, bool recurring);
  static std::optional<StoreOffer> offerById(const std::optional<std::string>& productId);
  // Throws StoreProductIdError for a shared term outside 1, 3, 6, 12.
  static std::optional<StoreOffer> offerForOneTime(int months, int quantity, bool shared = false);
  static std::optional<StoreOffer> offerForQuantity(int months, int quantity, bool shared = false);
  static std::optional<StoreOffer> standardOfferForDuration(int months, bool shared = false);
  static std::optional<StoreOffer> sharedSubscriptionOffer(int months, bool trialWanted);
  static std::vector<StoreOffer> loadedSharedOffers();
  // The details of the id's selected offer, else the first listed details with that id.
  static std::optional<StoreProductDetails> productDetailsById(std::string_view productId);
  // The current catalogue's offer equal to `offer`; none when it changed or went.
  static std::optional<StoreOffer> resolveOffer(const StoreOffer& offer);
  // The loaded offer of the product with that base plan and offer id (a promo code's store
  // offer); none when the catalogue holds none, which is always so where no store exists.
  static std::optional<StoreOffer> promoOffer(std::string_view productId, std::string_view basePlanId,
                                              std::string_view offerId);

  // The storefront's country code, as the store answers it; throws StorePluginMissing at the
  // call where no store exists.
  static toolkit::async::Future<std::string> storeCountryCode();

  // Runs one store purchase. Where no store exists the future fails at once, before a
  // checkout owner is made or any callback is told anything. With a store, the future
  // completes once the purchase is launched (or refused); the outcome follows through the
  // callbacks (store/checkout/store_checkout.h).
  static toolkit::async::Future<void> buy(StoreBuyRequest request, StoreBuyCallbacks callbacks);
  // "store_activation_pending" while an error callback of a buy is told the activation-pending
  // text (an accepted purchase not active yet), none otherwise.
  static const std::optional<std::string>& failureMarker();

  // The gift purchases through a store: one store checkout of the gift offer's product for
  // the backend's gift intent (the store is handed the intent's account token), its outcomes
  // told to `canceled`, `failed` and `completed` as a buy tells its callbacks. Where no store
  // exists (here) the App Store forms tell `failed` "store_offer_changed" at once, the Google
  // Play forms only while the account is current and `isCurrent` holds; so do all four for an
  // offer that is missing or not a gift product of their kind (one-off or subscription).
  static void buyGiftApple(StoreGiftPurchase gift);
  static void buyGiftSubscriptionApple(StoreGiftPurchase gift);
  static void buyGiftGoogle(StoreGiftPurchase gift);
  static void buyGiftSubscriptionGoogle(StoreGiftPurchase gift);

  // Restores earlier purchases for the account of the scope (none: whoever is signed in), only
  // while its scope is current, as one recovery run. The run ends with one of: `onMessage`
  // with a text (a failure, a rejected purchase, an activation still pending), or, once the
  // store has restored, the purchases had 3 s to arrive and the active services were
  // refreshed, `onDone` with whether at least one purchase was found. Either is told only
  // while the scope is current. Here: `onMessage` with the plug-in's error.
  static toolkit::async::Future<void> restore(std::optional<AccountRequestScope> scope,
                                              std::function<void(const std::string&)> onMessage,
                                              std::function<void(bool)> onDone = {});

  // Subscribes the delivery recovery to the purchase stream and to changes of the signed-in
  // account, once per process. Marks itself started first; where no store exists the first
  // call throws and later calls do nothing.
  static void initializeRecovery();
  static bool recoveryStarted();
  // One recovery run for the account signed in now (or the run going on for it): the store
  // restores earlier purchases and every pending one is tried again.
  static toolkit::async::Future<void> recoverPendingPurchases();

  // Tests: a new process.
  static void resetForTest();

 private:
  static void resetPurchasesForTest();
};

}  // namespace korvel::app
