#pragma once

// The app store's plug-in: availability, product details, the storefront country, buying,
// the purchase stream, completing, consuming and restoring purchases, and the App Store's
// offer code redemption sheet. A build for a platform with an app store installs one at
// start; this platform has no app store and installs none, so `requireStorePlugin` throws
// StorePluginMissing at the call (never later, never through a pending result). MyPurch and
// its checkout and recovery are its callers, and the store promo field opens the redemption
// sheet.
//
//   StorePlugin& store = requireStorePlugin("isAvailable");   // throws StorePluginMissing here
//   bool available = co_await store.isAvailable();
//   auto subscription = store.listen(onBatch, onError);        // purchase updates arrive in batches
//   co_await store.buyNonConsumable(param);                    // the answer comes on the stream
//   co_await subscription->cancel();

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/store/offer/store_offer.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class StorePluginMissing : public std::runtime_error {
 public:
  explicit StorePluginMissing(const std::string& call);
};

// What a store error carries (the plug-in's own error form).
struct StoreError {
  std::string source;
  std::string code;
  std::string message;
  std::optional<std::string> details;

  friend bool operator==(const StoreError&, const StoreError&) = default;
};

// The answer to a product-details query: the details found, the ids not found, and the
// query's error when it failed.
struct StoreProductQuery {
  std::vector<StoreProductDetails> productDetails;
  std::vector<std::string> notFoundIds;
  std::optional<StoreError> error;
};

enum class StorePurchaseStatus { pending, purchased, error, restored, canceled };

// What the store hands over to prove a purchase.
struct StoreVerificationData {
  std::string localVerificationData;
  std::string serverVerificationData;
  std::string source;

  friend bool operator==(const StoreVerificationData&, const StoreVerificationData&) = default;
};

// One update of the purchase stream.
struct StorePurchaseUpdate {
  // May be empty (an error or cancellation the store could not tie to a product).
  std::string productId;
  std::optional<std::string> purchaseId;
  StoreVerificationData verificationData;
  // Milliseconds since the epoch, as text.
  std::string transactionDate;
  StorePurchaseStatus status = StorePurchaseStatus::pending;
  std::optional<StoreError> error;
  // The store waits for the purchase to be completed (acknowledged) by the app.
  bool pendingCompletePurchase = false;
  // The store account the purchase was made for (the application user name given at
  // purchase); none when the store returns none.
  std::optional<std::string> applicationUserName;
  // App Store only: the update is of the store's newer transaction kind (the one that carries
  // the account token as its application user name and awaits completion once purchased).
  bool appStoreTransaction = false;

  friend bool operator==(const StorePurchaseUpdate&, const StorePurchaseUpdate&) = default;
};

// What a purchase is launched with.
struct StorePurchaseParam {
  StoreProductDetails productDetails;
  std::optional<std::string> applicationUserName;
  // Above 1 only where the store sells several units at once.
  int quantity = 1;
};

// The answer to consuming a purchase (a store's addition for one-time products).
enum class StoreConsumeCode { ok, itemNotOwned, other };
struct StoreConsumeAnswer {
  StoreConsumeCode code = StoreConsumeCode::ok;
  std::string debugMessage;
};

// One subscription to the purchase stream; `cancel` stops delivery (completes when stopped).
class StorePurchaseSubscription {
 public:
  virtual ~StorePurchaseSubscription() = default;
  virtual toolkit::async::Future<void> cancel() = 0;
};

using StorePurchaseBatchHandler = std::function<void(const std::vector<StorePurchaseUpdate>&)>;
using StorePurchaseErrorHandler = std::function<void(const std::string&)>;

// Which app store a plug-in talks to.
enum class StoreKind { googlePlay, appStore };

class StorePlugin {
 public:
  virtual ~StorePlugin() = default;

  virtual StoreKind kind() const { return StoreKind::googlePlay; }

  virtual toolkit::async::Future<bool> isAvailable() = 0;
  virtual toolkit::async::Future<StoreProductQuery> queryProductDetails(std::vector<std::string> ids) = 0;
  virtual toolkit::async::Future<std::string> countryCode() = 0;

  // Subscribes to the purchase stream: batches of updates, in the store's order, on the
  // app's event loop.
  virtual std::shared_ptr<StorePurchaseSubscription> listen(StorePurchaseBatchHandler onBatch,
                                                            StorePurchaseErrorHandler onError) = 0;

  // Launch the store's purchase sheet; true when it opened. The outcome arrives on the stream.
  virtual toolkit::async::Future<bool> buyNonConsumable(StorePurchaseParam param) = 0;
  virtual toolkit::async::Future<bool> buyConsumable(StorePurchaseParam param, bool autoConsume) = 0;

  virtual toolkit::async::Future<void> completePurchase(StorePurchaseUpdate purchase) = 0;
  virtual toolkit::async::Future<StoreConsumeAnswer> consumePurchase(StorePurchaseUpdate purchase) = 0;
  // Asks the store to deliver earlier purchases again, through the purchase stream.
  virtual toolkit::async::Future<void> restorePurchases(std::optional<std::string> applicationUserName) = 0;

  // App Store only: opens the store's own sheet in which the user redeems an offer code; it
  // completes once the sheet is shown. A redeemed code's purchase arrives on the stream.
  virtual toolkit::async::Future<void> presentCodeRedemptionSheet() = 0;
};

// The installed plug-in, or null (always null on this platform).
StorePlugin* storePlugin();
// The installed plug-in; throws StorePluginMissing naming `call` when there is none.
StorePlugin& requireStorePlugin(const std::string& call);
// Installs the process's plug-in (a store build at start; a test's scripted store); null
// removes it.
void installStorePlugin(std::shared_ptr<StorePlugin> plugin);

}  // namespace korvel::app
