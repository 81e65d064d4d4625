/*
 * Runs one store purchase from the request to its reported outcome. runStoreCheckout checks the
 * request and finds the product, registers the checkout as the product's owner in
 * storeCheckoutTables(), listens to the purchase stream and only then launches the store's buy.
 * Stream updates go through handleBatch to handleUpdate, which reports the outcome or hands the
 * purchase to a recovery run. A stream error, a failed launch and the timeout also finish through
 * tellError or tellResult, which end a registered checkout once. Waits can outlast the account's
 * session, so current() is tested again before a callback is told.
 */
#include "app/services/store/purchases/store_checkout.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/transactions/purchase_error_handler.h"
#include "app/services/store/purchases/store_checkout_messages.h"
#include "app/services/store/purchases/store_checkout_owner.h"
#include "app/services/store/purchases/store_checkout_tables.h"
#include "app/services/store/purchases/store_purchase_keys.h"
#include "app/services/store/purchases/store_delivery_completion.h"
#include "app/services/store/purchases/store_recovery_runs.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr const char* kFailureToBuy = "failure_to_buy_please_try_again";

bool settledStatus(StorePurchaseStatus status) {
  return status == StorePurchaseStatus::purchased || status == StorePurchaseStatus::restored;
}

class Checkout;

// The checkouts registered and not yet ended: what keeps each alive while it waits.
std::set<std::shared_ptr<Checkout>>& liveCheckouts() {
  // Allocated once and never freed, so checkouts still waiting at process exit are not destroyed
  // by a static destructor.
  static auto* const live = new std::set<std::shared_ptr<Checkout>>();
  return *live;
}

// Callers leave out `opened` for failures found before the checkout's start time is set; the event
// then carries no elapsed time.
void storeFailed(const std::string& productId, const std::string& reason, std::optional<std::string> detail = {},
                 std::optional<time::MonoTime> opened = {}) {
  PurchaseEventDetails details{.detail = std::move(detail), .reason = reason};
  if (opened) {
    details.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            toolkit::async::Executor::current()->now() - *opened)
                            .count();
  }
  TrialOfferAnalytics::recordPurchase("store_purchase_failed", productId, details).ignore();
}

// The state of one checkout while it waits for the store.
class Checkout : public std::enable_shared_from_this<Checkout> {
 public:
  Checkout(StoreBuyRequest request, StoreBuyCallbacks callbacks, StoreCheckoutOwnerPtr owner)
      : request(std::move(request)), callbacks(std::move(callbacks)), owner(std::move(owner)) {}

  bool current() const { return owner->current(); }
  // Captures the owner and not the checkout, so a recovery run can keep the test without keeping
  // the checkout alive.
  CurrencyTest ownerCurrent() const {
    return [owner = owner] { return owner->current(); };
  }

  // Before the checkout is registered: forwarded while current.
  void tellError(const std::string& text) {
    // Once registered, the first call of tellError or tellResult ends the checkout and later ones
    // return here. end() comes before the current() test, so a checkout whose account has gone is
    // still released, only silently. It also comes before the callback, so the product is already
    // released when the caller hears of the outcome.
    if (registered) {
      if (ended) return;
      end();
    }
    if (current()) tellStoreError(callbacks.onError, text);
  }
  void tellResult(bool delivered) {
    if (registered) {
      if (ended) return;
      end();
    }
    if (current() && callbacks.onResult) callbacks.onResult(delivered);
  }
  // Does not end the checkout. The cancel paths follow it with tellResult(false), so a caller
  // hears both the cancel and a result of false.
  void tellCanceled() {
    if (current() && callbacks.onCanceled) callbacks.onCanceled();
  }
  // Like tellCanceled, leaves the checkout open; a tellError or tellResult must follow. The
  // elapsed time is meaningful only once `started` is set, so this must not be called before that.
  void tellRefused(const std::string& kind, std::optional<std::string> detail = {}) {
    if (current() && callbacks.onRefused) {
      callbacks.onRefused(StoreRefusal{.kind = kind, .detail = std::move(detail), .elapsed = elapsed()});
    }
  }
  // A failure the handler wants kept quiet still has to end the checkout, so it becomes a result
  // of false. One to be shown without a text of its own gets the general failure text.
  void tellHandled(const PurchaseErrorResult& handled) {
    if (handled.showMessage) {
      tellError(handled.message.value_or(MyAPI::tr(kFailureToBuy)));
    } else {
      tellResult(false);
    }
  }

  time::Duration elapsed() const { return toolkit::async::Executor::current()->now() - started; }
  std::int64_t elapsedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count(); }

  // Erasing the entry can drop the last lasting reference to this checkout, and tellError and
  // tellResult still read members afterwards. Their callers must therefore hold a shared_ptr of
  // their own, as the coroutines and the timer callback do.
  void end() {
    ended = true;
    timer.cancel();
    storeCheckoutTables().releaseCheckout(request.productId, owner);
    liveCheckouts().erase(shared_from_this());
  }
  // The subscription is null until the checkout listens to the stream; cancelling before that is a
  // finished no-op.
  Future<void> cancelSubscription() {
    if (!subscription) return toolkit::async::makeReadyFuture();
    return subscription->cancel();
  }
  void forgetIssued() { storeCheckoutTables().forgetIssuedCheckout(request.productId, owner); }
  // Completes a purchase that ended in an error or a cancel, if it still awaits completion. Nobody
  // waits for it, and a failure is only logged, so it cannot change the outcome told to the
  // caller.
  void completeQuietly(const StorePurchaseUpdate& purchase) {
    if (!awaitsCompletion(purchase)) return;
    if (StorePlugin* store = storePlugin()) {
      Future<void> done = store->completePurchase(purchase);
      done.onComplete([](const Future<void>& f) {
        if (f.hasError()) log::debug("store", "completing a failed purchase did not succeed");
      });
      done.ignore();
    }
  }

  // A recovery run for the owner's account that processes the purchase; gives whether it
  // was delivered.
  Future<void> recoverFor(const StorePurchaseUpdate& purchase, std::shared_ptr<bool> delivered) {
    // `delivered` is shared because the run may outlive the caller's frame. It turns true only
    // when processing answers true, so a run that never gets to the purchase leaves it as the
    // caller set it, at false.
    return runStoreRecovery(
        owner->account,
        [purchase, delivered] {
          return storeRecovery().process(purchase).then([delivered](bool done) { *delivered = done; });
        },
        ownerCurrent());
  }

  StoreBuyRequest request;
  StoreBuyCallbacks callbacks;
  StoreCheckoutOwnerPtr owner;
  time::MonoTime started{};
  bool registered = false;
  bool ended = false;
  std::shared_ptr<StorePurchaseSubscription> subscription;
  toolkit::async::Timer timer;
};

void failOfferChanged(Checkout& checkout) {
  storeFailed(checkout.request.productId, "offer_changed");
  checkout.tellError(MyAPI::tr("store_offer_changed"));
}

Task<> handleUpdate(std::shared_ptr<Checkout> self, StorePurchaseUpdate purchase, bool* handled);

Task<> handleBatch(std::shared_ptr<Checkout> self, std::vector<StorePurchaseUpdate> batch) {
  try {
    for (const StorePurchaseUpdate& purchase : batch) {
      const bool unnamedFinal =
          purchase.status == StorePurchaseStatus::error || purchase.status == StorePurchaseStatus::canceled;
      // Each checkout on the stream takes the updates of its own product. An error or cancel
      // without a product id is taken as this checkout's too, while an unnamed purchased, restored
      // or pending update is skipped.
      if (!purchase.productId.empty() && purchase.productId != self->request.productId) continue;
      if (purchase.productId.empty() && !unnamedFinal) continue;
      bool handled = false;
      co_await handleUpdate(self, purchase, &handled);
      // The first update that is handled settles the checkout and the rest of the batch is
      // dropped. A pending update leaves `handled` false, so the loop goes on to the next one.
      if (handled) co_return;
    }
  } catch (const std::exception& error) {
    log::warning("store", std::string("checkout: purchase update not handled: ") + error.what());
  }
}

Task<> handleError(std::shared_ptr<Checkout> self, StorePurchaseUpdate purchase) {
  const std::string code = purchase.error ? purchase.error->code : std::string();
  const std::string message = purchase.error ? purchase.error->message : std::string();
  const std::optional<std::string> detail = storeRefusalDetail(purchase.error);
  const std::string& productId = self->request.productId;
  // Some stores report a user's cancel as an error; it must end like a cancel and show no failure
  // text.
  if (storeErrorReadsAsCancel(code, message)) {
    const std::optional<std::string> cancelDetail = detail ? detail : std::optional<std::string>(code);
    storeFailed(productId, "error_canceled", cancelDetail, self->started);
    self->cancelSubscription().ignore();
    self->tellCanceled();
    self->tellRefused("canceled", cancelDetail);
    self->completeQuietly(purchase);
    self->forgetIssued();
    self->tellResult(false);
    co_return;
  }
  std::string text;
  if (!purchase.error) {
    text = MyAPI::tr(kFailureToBuy);
  } else if (code.find("12") != std::string::npos || code.find("DEVELOPER_ERROR") != std::string::npos ||
             code.find("developer_error") != std::string::npos) {
    text = MyAPI::tr("product_not_found_in_store");
  } else {
    const PurchaseErrorResult handled = PurchaseErrorHandler::handlePlatformError(code, message);
    // Falls back to the store's own message when the handler has no text or wants none shown, so a
    // stream error is always told as an error, unlike in tellHandled.
    text = handled.showMessage && handled.message ? *handled.message : message;
  }
  TrialOfferAnalytics::recordPurchase("store_purchase_failed", productId,
                                      {.detail = detail, .elapsedMs = self->elapsedMs(), .reason = "stream_error"})
      .ignore();
  self->tellRefused("stream_error", detail);
  // The detail is added only when the text does not hold it yet. The text "Purchase failed" with
  // the detail "Card declined" becomes "Purchase failed (Card declined)"; when the text is the
  // store's own message and the detail is that same message, nothing is added.
  if (detail && text.find(*detail) == std::string::npos) text += " (" + *detail + ")";
  self->cancelSubscription().ignore();
  self->completeQuietly(purchase);
  self->forgetIssued();
  self->tellError(text);
}

// Decides what one update of the product means. Ownership and account are tested first, then trial
// subscriptions, and only then does the status choose the path. `handled` points into
// handleBatch's frame, which stays valid because handleBatch awaits this task.
Task<> handleUpdate(std::shared_ptr<Checkout> self, StorePurchaseUpdate purchase, bool* handled) {
  const std::string& productId = self->request.productId;
  const bool settled = settledStatus(purchase.status);
  StoreCheckoutTables& tables = storeCheckoutTables();
  *handled = true;

  if (self->current() && settled && !tables.checkoutMayVerify(purchase, self->owner)) {
    // Another checkout (or account) may own this purchase: the recovery decides.
    tables.releaseCheckout(productId, self->owner);
    // Listening stops before the recovery takes the purchase, so later updates do not come back to
    // this checkout. The caller is told that activation is pending and does not wait for the
    // recovery, whose answer is dropped.
    co_await self->cancelSubscription();
    self->tellError(storeActivationPendingText());
    self->recoverFor(purchase, std::make_shared<bool>(false)).ignore();
    co_return;
  }
  // The account or page that asked has gone. The receipt is recorded as deferred before the first
  // wait, and a settled purchase still goes to the recovery. As long as the owner is not current,
  // tellError tells nothing here and only ends the checkout.
  if (!self->current()) {
    tables.deferredReceipts.insert(storeReceiptKey(purchase));
    co_await self->cancelSubscription();
    self->tellError(storeActivationPendingText());
    if (settled) storeRecovery().process(purchase).ignore();
    co_return;
  }
  // A trial subscription's outcome depends on the recovery run, so this path waits for it, and its
  // delivered flag chooses between success and a failure text built from the last recovery
  // refusal.
  if (settled && MyPurch::isSubscriptionProduct(productId) && isStoreTrialProductId(productId)) {
    tables.releaseCheckout(productId, self->owner);
    auto delivered = std::make_shared<bool>(false);
    co_await self->recoverFor(purchase, delivered);
    co_await self->cancelSubscription();
    if (*delivered) {
      self->tellResult(true);
    } else {
      Future<std::string> message = checkoutFailureMessage(productId, self->owner->account,
                                                           storeRecoveryState().lastRecoveryRefusal, self->ownerCurrent())
                                        .future();
      self->tellError(co_await message);
    }
    co_return;
  }

  switch (purchase.status) {
    case StorePurchaseStatus::error: co_await handleError(self, purchase); co_return;
    case StorePurchaseStatus::canceled:
      TrialOfferAnalytics::recordPurchase("store_purchase_failed", productId,
                                          {.elapsedMs = self->elapsedMs(), .reason = "canceled"})
          .ignore();
      self->cancelSubscription().ignore();
      self->tellCanceled();
      self->tellRefused("canceled");
      self->completeQuietly(purchase);
      self->forgetIssued();
      self->tellResult(false);
      co_return;
    case StorePurchaseStatus::restored:
      // A restored update counts as this purchase only for an upgrade made while the checkout was
      // open; it then falls through to the purchased case. Otherwise even a successful delivery is
      // told as false, since the buy brought nothing new.
      if (!(self->owner->upgrade && madeDuringCheckout(purchase, *self->owner))) {
        // An earlier purchase reported again: delivered again at best, nothing new bought.
        tables.releaseCheckout(productId, self->owner);
        auto delivered = std::make_shared<bool>(false);
        co_await self->recoverFor(purchase, delivered);
        co_await self->cancelSubscription();
        if (*delivered) {
          self->tellResult(false);
        } else {
          self->tellError(storeActivationPendingText());
        }
        co_return;
      }
      [[fallthrough]];
    case StorePurchaseStatus::purchased:
      TrialOfferAnalytics::recordPurchase("store_purchase_completed", productId).ignore();
      // No backend verifies the receipt for this client, so the purchase cannot be confirmed.
      self->tellError(MyAPI::tr("server_verification_failed"));
      self->cancelSubscription().ignore();
      co_return;
    // Not an outcome: the checkout stays registered and keeps listening until a later update or
    // the timeout ends it.
    case StorePurchaseStatus::pending: *handled = false; co_return;
  }
}

Task<> handleStreamError(std::shared_ptr<Checkout> self, std::string error) {
  if (self->ended) co_return;
  co_await self->cancelSubscription();
  // Tested again because another update or the timeout may have ended the checkout during the
  // wait; without it the failure would be recorded for a purchase already settled.
  if (self->ended) co_return;
  storeFailed(self->request.productId, "stream_on_error", error, self->started);
  self->tellHandled(PurchaseErrorHandler::handleText(error));
}

// The launch threw: a platform error is a refusal, anything else an exception.
void launchFailed(Checkout& checkout, const std::exception_ptr& error) {
  checkout.forgetIssued();
  const std::string& productId = checkout.request.productId;
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::channels::ChannelError& platform) {
    std::string detail = platform.code();
    if (platform.errorMessage() && !platform.errorMessage()->empty()) detail += ": " + *platform.errorMessage();
    TrialOfferAnalytics::recordPurchase(
        "store_purchase_failed", productId,
        {.detail = detail, .elapsedMs = checkout.elapsedMs(), .reason = "platform_exception"})
        .ignore();
    checkout.tellRefused("platform_exception", detail);
  } catch (...) {
    storeFailed(productId, "exception", storeErrorDetail(error), checkout.started);
  }
  checkout.tellHandled(PurchaseErrorHandler::handleError(error));
  checkout.cancelSubscription().ignore();
}

}  // namespace

// Drops the lasting references without calling end(), so no callback is told and the table entries
// stay; the tables have to be reset separately. Stream and timer callbacks hold weak pointers and
// find nothing once no coroutine holds the checkout.
void forgetStoreCheckouts() { liveCheckouts().clear(); }

StorePurchaseParam purchaseParamFor(const std::string& appUserName, const StoreProductDetails& details, int quantity) {
  const StorePlugin* store = storePlugin();
  // Only the App Store is asked for several units: a quantity of 3 stays 3 there and becomes 1 on
  // another store. Zero or a negative quantity also becomes 1.
  const bool severalUnits = quantity > 1 && store != nullptr && store->kind() == StoreKind::appStore;
  return StorePurchaseParam{.productDetails = details, .applicationUserName = appUserName,
                            .quantity = severalUnits ? quantity : 1};
}

Task<> runStoreCheckout(StoreBuyRequest request, StoreBuyCallbacks callbacks, bool giftForm) {
  // Copied before `request` is moved into the checkout below.
  const std::string productId = request.productId;
  AccountRequestScope scope =
      request.account ? *request.account : captureAccountRequestScope(MyApiAccountClient::instance());
  const bool subscription = MyPurch::isSubscriptionProduct(productId);
  // An upgrade counts only for a subscription that is not a gift. `openedAt` is wall-clock time,
  // while the checkout's `started` comes from the executor's monotonic clock and serves elapsed
  // times.
  auto owner = std::make_shared<const StoreCheckoutOwner>(StoreCheckoutOwner{
      .account = scope,
      .isCurrent = request.isCurrent,
      .appUserName = checkoutAppUserName(request.storeAccountToken, request.invoiceId, request.clientId,
                                         request.serviceId),
      .upgrade = (request.subscriptionUpgrade || request.androidUpgradeFrom) && !request.giftPurpose && subscription,
      .openedAt = toolkit::async::Executor::current()->clock().wallNow(),
  });
  auto self = std::make_shared<Checkout>(std::move(request), std::move(callbacks), owner);
  const StoreBuyRequest& asked = self->request;
  if (!self->current()) co_return;

  // Gifts are bought through their own forms, which buy gifts only; the mode and upgrade must
  // fit the product.
  const bool giftProduct = isGiftStoreProduct(productId) || isGiftSubscriptionStoreProduct(productId);
  // An ordinary buy of a gift product, or one with the gift purpose set, is refused, as is a gift
  // form with any other product. An unset `recurring` skips the mode test. The checkout is not
  // registered yet, so tellError only forwards the text and there is nothing to release.
  if ((giftForm ? !giftProduct : (asked.giftPurpose || giftProduct)) ||
      (asked.recurring && !MyPurch::matchesPurchaseMode(productId, *asked.recurring)) ||
      (asked.androidUpgradeFrom && !subscription)) {
    failOfferChanged(*self);
    co_return;
  }

  std::optional<StoreProductDetails> details;
  if (asked.offer) {
    bool loaded = true;
    try {
      // An offer passed in may be older than the catalogue, so the catalogue is loaded first and
      // the offer is then looked up in it again. The purchase uses the details found there, not
      // those the caller passed.
      co_await MyPurch::getPurchases();
    } catch (const std::exception&) {
      loaded = false;
    }
    if (!loaded) {
      failOfferChanged(*self);
      co_return;
    }
    if (!self->current()) co_return;
    const std::optional<StoreOffer> resolved =
        asked.offer->productId() == productId ? MyPurch::resolveOffer(*asked.offer) : std::nullopt;
    if (!resolved) {
      failOfferChanged(*self);
      co_return;
    }
    details = resolved->details;
  } else {
    details = MyPurch::productDetailsById(productId);
  }
  if (!details) {
    const bool noProducts = MyPurch::productDetailsList().empty();
    storeFailed(productId, "product_not_found", noProducts ? std::optional<std::string>("no_products") : std::nullopt);
    self->tellError(MyAPI::tr(noProducts ? "product_not_found_in_store" : "can_t_find_product_please_try_again"));
    co_return;
  }

  TrialOfferAnalytics::recordPurchase("purchase_initiated", productId).ignore();
  self->started = toolkit::async::Executor::current()->now();

  if (!self->current()) co_return;
  StoreCheckoutTables& tables = storeCheckoutTables();
  // No co_await stands between this test and the registration below. One added there would let a
  // second checkout of the same product pass the test and replace the first one's owner.
  if (tables.checkoutOwners.contains(productId)) {
    // Another checkout of the product is in flight; it goes on.
    self->tellError(storeActivationPendingText());
    co_return;
  }
  tables.checkoutOwners[productId] = owner;
  tables.checkoutInFlight.insert(productId);
  self->registered = true;
  liveCheckouts().insert(self);

  StorePlugin& store = requireStorePlugin("purchaseStream");
  std::weak_ptr<Checkout> weak = self;
  // Listening starts before the launch, since the store can report the outcome while the launch is
  // still awaited. The callbacks hold weak pointers because the checkout owns the subscription,
  // and strong ones could keep each other alive.
  self->subscription = store.listen(
      [weak](const std::vector<StorePurchaseUpdate>& batch) {
        if (const auto checkout = weak.lock()) handleBatch(checkout, batch).future().ignore();
      },
      [weak](const std::string& error) {
        if (const auto checkout = weak.lock()) handleStreamError(checkout, error).future().ignore();
      });
  const StorePurchaseParam param = purchaseParamFor(owner->appUserName, *details, asked.quantity);
  if (!self->current()) {
    co_await self->cancelSubscription();
    self->tellError(storeActivationPendingText());
    co_return;
  }
  // Marked as issued just before the store is asked. A cancel, a store error and a failed or
  // refused launch take the mark back through forgetIssued; the timeout does not, as the store may
  // still report the purchase later.
  tables.issue(productId, owner);

  bool opened = false;
  std::exception_ptr launchError;
  try {
    // A gift subscription renews like any subscription.
    Future<bool> launched = subscription || isGiftSubscriptionStoreProduct(productId)
                                ? store.buyNonConsumable(param)
                                : store.buyConsumable(param, !consumedAfterDelivery(productId));
    opened = co_await launched;
  } catch (...) {
    launchError = std::current_exception();
  }
  if (launchError) {
    launchFailed(*self, launchError);
    co_return;
  }
  if (!opened) {
    TrialOfferAnalytics::recordPurchase("store_purchase_failed", productId,
                                        {.elapsedMs = self->elapsedMs(), .reason = "launch_refused"})
        .ignore();
    self->tellRefused("launch_refused");
    self->forgetIssued();
    self->tellError(MyAPI::tr(kFailureToBuy));
    self->cancelSubscription().ignore();
    co_return;
  }
  // The stream may have settled the purchase during the launch. end() has then already cancelled
  // the timer, and one set now would be left running.
  if (self->ended) co_return;
  // The time limit counts from the opened launch, while the elapsed time in the events counts from
  // `started`, before it. The weak pointer keeps the timer from holding a finished checkout.
  self->timer = toolkit::async::Timer(kStorePurchaseTimeout, [weak] {
    const std::shared_ptr<Checkout> self = weak.lock();
    if (!self || self->ended) return;
    storeFailed(self->request.productId, "timeout", std::nullopt, self->started);
    self->cancelSubscription().ignore();
    self->tellError(MyAPI::tr("store_purchase_timeout"));
  });
}

}  // namespace korvel::app
