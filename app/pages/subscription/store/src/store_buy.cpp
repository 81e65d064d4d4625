/*
 * Carries one store purchase from the button press to the success page. buyFromStore claims the
 * page with a token and starts a diagnosed attempt; the attempt checks mode, quantity, slots,
 * offer and trial, then orderAndBuy refreshes the shared quote, creates the order and hands it to
 * the store. The store answers later through callbacks, which end the attempt or open the success
 * page. `_storePurchasing` bars a second purchase meanwhile, and `_storeBuyBusy` drives the
 * spinner. Because account, page or attempt can change during an await, the steps test currency
 * again before going on.
 */
#include "app/pages/subscription/store/store_buy.h"

#include <exception>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/slots/one_time_places.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_native_quotes.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/pages/subscription/store/store_keys.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/order_call.h"
#include "app/pages/subscription/web_checkout/purchase_success.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/orders/create_order.h"
#include "app/services/checkout/orders/order_response.h"
#include "app/services/checkout/pending/dismiss_pending_order.h"
#include "app/services/checkout/trial/gateway_trial_calls.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/notifications/checkout/checkout_breadcrumb.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/quotes/shared_store_quote_match.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/crypto/uuid.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTag = "subscription";

// The account revision at this moment; an attempt stores it at its start and passes it on with its
// errors.
int currentRevision() { return MyAPI::accountRevision().value(); }

// What one attempt carries from step to step.
struct StoreAttempt {
  // An owning pointer: the page's state stays valid for the whole attempt, even when the page is
  // unmounted. Being alive therefore does not mean being current, which `isCurrent` answers.
  std::shared_ptr<SubscriptionPageState> page;
  CurrencyTest isCurrent;
  std::string clientId;
  // Read once when the attempt is built, not at the time an error is shown.
  int revision = 0;
  std::string pricingId;
  std::string productId;
  // As the caller gave it at first, possibly empty. performStorePurchase replaces it with the
  // resolved offer before ordering.
  std::optional<StoreOffer> offer;
};

std::string tierOf(const SubscriptionPageState& page) { return page._sharedTier ? "shared" : "personal"; }

void record(const std::string& name, json::Json properties) { ClientDiagnostics::recordEvent(name, properties); }

// For attempts stopped by a check before an order exists; recordFailed is for failures after that
// point.
void recordBlocked(const std::string& reason, std::optional<std::string> kind = std::nullopt) {
  json::Json properties{{"reason", reason}, {"ok", false}};
  if (kind) properties["kind"] = *kind;
  record("checkout_attempt_blocked", std::move(properties));
}

void recordFailed(const std::string& reason, std::optional<std::string> error = std::nullopt) {
  json::Json properties{{"reason", reason}, {"ok", false}};
  // Error text goes through ClientDiagnostics::text before it enters the event.
  if (error) properties["error"] = ClientDiagnostics::text(*error);
  record("checkout_attempt_failed", std::move(properties));
}

// Ends the attempt: purchasing and busy cleared and `key` (a translation key) shown.
void endWithError(const StoreAttempt& attempt, const std::string& key) {
  SubscriptionPageState& page = *attempt.page;
  // All changes sit in one rebuild, so the button returns together with the message. There is no
  // currency test here; callers make it before they call.
  page.rebuild([&] {
    page._storePurchasing = false;
    page._storeBuyBusy = false;
    setStoreError(page, key, attempt.revision);
  });
}

void endOfferChanged(const StoreAttempt& attempt) { endWithError(attempt, "store_offer_changed"); }

// The blocking kind of step 8, or none.
std::optional<std::string> blockingKind(const SubscriptionPageState& page, const std::string& productId,
                                        bool subscribe, bool shared) {
  // An empty product id becomes none, which the next line reports as a mode mismatch.
  const std::optional<std::string> id = productId.empty() ? std::nullopt : std::optional<std::string>(productId);
  if (!id || !MyPurch::matchesPurchaseMode(id, subscribe)) return "product_mode_mismatch";
  // A shared page must not sell a personal product, nor a personal page a shared one.
  if (shared != isSharedStoreProductId(productId)) return "tier_mismatch";
  // A subscription is checked with count 1, because its seats are part of the product. A one-time
  // purchase brings the page's own count.
  if (shared && (!sharedSelectable(page) ||
                 !sharedStoreSkuAllowed(page, productId, subscribe ? 1 : storeOneTimeCount(page)))) {
    return "shared_unavailable";
  }
  if (subscribe) return "subscription_check_pending";
  return std::nullopt;
}

// Lists the places an order covers. The list stays empty for a single place, and the order then
// names its place through groupId and cityId alone.
std::vector<OrderLocation> orderLocations(const SubscriptionPageState& page, int productQuantity) {
  std::vector<OrderLocation> out;
  const int n = storeOneTimeCount(page);
  if (n >= 2) {
    for (const SubscriptionLocation& place : oneTimeLocations(page, n)) out.push_back({place.cityId, place.groupId});
  } else if (page._sharedTier && productQuantity >= 2 && page.props().locations.size() >= 2) {
    const auto& locations = page.props().locations;
    // A shared product with several seats takes the page's first locations, up to its seat number.
    // With 3 seats and 5 locations the first three are sent; with 3 seats and 2 locations, both.
    for (std::size_t i = 0; i < locations.size() && i < static_cast<std::size_t>(productQuantity); ++i) {
      out.push_back({locations[i].cityId, locations[i].groupId});
    }
  }
  return out;
}

// Builds the order from the page as it is at the time of the call. `acceptClosed` is passed in
// because the order can be sent with either answer.
CreateOrderArgs storeOrderArgs(const StoreAttempt& attempt, const StoreOffer& offer,
                               const std::optional<SharedStoreQuote>& quote, bool acceptClosed) {
  const SubscriptionPageState& page = *attempt.page;
  const SubscriptionPageProps& props = page.props();
  const bool shared = page._sharedTier;
  const int quantity = storeProductQuantity(attempt.productId);
  const std::optional<int> entry = entryForExit(page);
  // The tiers fill this differently. A shared order uses the store's currency, the product's seat
  // count and the quote's id and territory; a personal one uses USD and quantity 1 and sends no
  // quote. `storeTrial` is also true for shared orders and for offers with an offerId, so it does
  // not by itself mean a free trial.
  return CreateOrderArgs{
      .pricingId = attempt.pricingId,
      .currency = shared ? offer.details.currencyCode : std::string("USD"),
      .paymentMethod = "googlepay",
      .groupId = props.countryCode.value_or(""),
      .cityId = props.cityId.value_or(""),
      .expectedAccountRevision = page._trialPageAccountRevision,
      .acceptClosed = acceptClosed,
      .accountScope = page._consumerAccount,
      .entryForExit = entry ? std::optional<std::int64_t>(*entry) : std::nullopt,
      .isCurrent = attempt.isCurrent,
      .locations = orderLocations(page, quantity),
      .protocolId = shared ? std::optional<std::string>("korvel-draxo") : std::nullopt,
      .quantity = shared ? quantity : 1,
      .ruOpenCheck = true,
      .storeOfferId = storeOfferKeyValue(offer, pageStoreIsGooglePlay()),
      .storeProductId = attempt.productId,
      .storeQuoteId = shared && quote ? std::optional<std::string>(quote->quoteId) : std::nullopt,
      .storeTerritory = shared && quote ? std::optional<std::string>(quote->territory) : std::nullopt,
      .storeTrial = shared || offer.trial || offer.offerId.has_value(),
      .vpnTier = tierOf(page)};
}

// The store said the purchase is done (or not): one success page per attempt.
Task<void> onStoreResult(StoreAttempt attempt, std::string attemptId, bool bought) {
  std::shared_ptr<SubscriptionPageState> page = attempt.page;
  // The store can answer long after the page has moved on. The purchase lock is still released,
  // but nothing is shown and no rebuild is made.
  if (!attempt.isCurrent()) {
    log::debug(kTag, "[BUY FLOW] store result after the attempt ended");
    page->_storePurchasing = false;
    co_return;
  }
  record("checkout_attempt_result", json::Json{{"attempt_id", attemptId}, {"kind", "store_callback"}, {"ok", bought}});
  // Not bought: the page becomes usable again without a message, since errors and refusals have
  // callbacks of their own.
  if (!bought) {
    page->rebuild([&] {
      page->_storePurchasing = false;
      page->_storeBuyBusy = false;
    });
    co_return;
  }
  if (page->props().onStorePurchased) page->props().onStorePurchased();
  {
    // Awaited before the success page, so the refresh of the active services has been requested
    // and finished by the time the user is sent home.
    auto refreshing = ActiveServicesCacheService::instance().requestRefresh({.accountScope = page->_consumerAccount});
    co_await refreshing;
  }
  if (!attempt.isCurrent()) co_return;
  // A success can be reported more than once. There is no await between this test and setting the
  // flag, so two results cannot both get through.
  if (page->_storeSuccessShown) {
    log::debug(kTag, "[BUY FLOW] a further success of the same purchase");
    co_return;
  }
  page->_storeSuccessShown = true;
  page->rebuild([&] {
    page->_storePurchasing = false;
    page->_storeBuyBusy = false;
    page->_storeError.reset();
    page->_storeErrorStamp.reset();
    page->_storeRefusal.reset();
  });
  const bool trial = attempt.offer && attempt.offer->trial;
  // A trial opens the success page with its activation data; any other purchase names its origin
  // instead. `attempt.offer` is the resolved offer here, so its trial mark is the one that was
  // ordered.
  auto success = trial ? showPurchaseSuccessAndGoHome(page, attempt.revision, attempt.isCurrent, std::nullopt,
                                                     TrialActivation{.offer = trialOffer(*page)})
                       : showPurchaseSuccessAndGoHome(page, attempt.revision, attempt.isCurrent, "app_store");
  co_await success;
}

// Binds the store's answers to this attempt. The callbacks hold copies of the attempt, and with it
// the page's state, for as long as the store keeps them.
StoreBuyCallbacks storeCallbacks(const StoreAttempt& attempt, const std::string& attemptId,
                                 const std::string& invoiceId) {
  const auto current = [attempt] { return attempt.page->_consumerCurrent() && attempt.isCurrent(); };
  StoreBuyCallbacks callbacks;
  // A cancelled purchase leaves an open order behind, so that order is dismissed by its invoice
  // id. The page does not wait for the dismissal before it frees the buttons.
  callbacks.onCanceled = [attempt, current, invoiceId] {
    if (!current()) return;
    dismissPendingOrder({.orderId = invoiceId, .accountScope = attempt.page->_consumerAccount,
                         .isCurrent = attempt.isCurrent})
        .future()
        .ignore();
    if (!current()) return;
    attempt.page->rebuild([&] {
      attempt.page->_storePurchasing = false;
      attempt.page->_storeBuyBusy = false;
    });
  };
  // The failure handling takes the attempt id, so the report can be joined to the events of the
  // same attempt.
  callbacks.onError = [attempt, current, attemptId](const std::string& message) {
    if (!current()) return;
    onStorePurchaseFailure(*attempt.page, message, attemptId, attempt.isCurrent, attempt.revision);
  };
  // A late result still clears purchasing (onStoreResult tells the attempt's end apart).
  callbacks.onResult = [attempt, attemptId](bool bought) {
    // Tests the account but not the attempt, unlike the other callbacks: onStoreResult must also
    // see late results in order to release the purchase lock.
    if (!attempt.page->_consumerCurrent()) return;
    onStoreResult(attempt, attemptId, bought).future().ignore();
  };
  callbacks.onRefused = [attempt, current](const StoreRefusal& refusal) {
    if (!current()) return;
    onStoreRefused(attempt.page, refusal, attempt.revision, attempt.isCurrent).future().ignore();
  };
  return callbacks;
}

// Steps 12 to 19: the shared quote check, the home-direct choice, the order and the store.
Task<void> orderAndBuy(StoreAttempt attempt, StoreOffer offer) {
  std::shared_ptr<SubscriptionPageState> page = attempt.page;
  // Stays empty for personal purchases, and the order and the store request then carry no quote.
  std::optional<SharedStoreQuote> quote;
  if (page->_sharedTier) {
    const SharedStoreQuote* before = sharedQuoteOf(*page, offer);
    // Copied before the refresh, because the pointer leads into a map that the refresh replaces.
    const std::optional<SharedStoreQuote> q1 = before ? std::optional<SharedStoreQuote>(*before) : std::nullopt;
    {
      // Prices are asked again directly before ordering, so that the order rests on a fresh quote
      // and not on the one the page was drawn with.
      auto refreshing = refreshSharedNativeQuotes(page);
      co_await refreshing;
    }
    if (!page->_consumerCurrent() || !attempt.isCurrent()) co_return;
    const SharedStoreQuote* after = sharedQuoteOf(*page, offer);
    // The user must pay what was displayed. A quote missing before or after the refresh, a changed
    // displayed offer or a failed price match ends the attempt. Even when a first quote arrives
    // only now, the products are reloaded and the user has to press again.
    if (!q1 || after == nullptr || !sameDisplayedOffer(*q1, *after) || !sharedOfferAvailable(*page, offer, 1)) {
      page->rebuild([&] {
        page->_storePurchasing = false;
        page->_storeBuyBusy = false;
        getProducts(*page);
        setStoreError(*page, "store_offer_changed", attempt.revision);
      });
      co_return;
    }
    // No await lies between fetching `after` and this copy, so the pointer is still valid.
    quote = *after;
  }

  bool committed = false;
  {
    auto committing = commitPurchaseDirect(page);
    committed = co_await committing;
  }
  if (!page->_consumerCurrent() || !attempt.isCurrent()) co_return;
  if (!committed) {
    endWithError(attempt, "unexpected_error");
    co_return;
  }

  // Reset before the order. If the flag were left over from an earlier purchase, onStoreResult
  // would take this one's success for a repeat and show no success page.
  page->_storeSuccessShown = false;
  log::debug(kTag, "[BUY FLOW] order step 1: creating the order for " + attempt.productId);
  // A function rather than a started call, because the asking step decides with which
  // `acceptClosed` the order is sent. The attempt, offer and quote are captured by value and
  // outlive this scope.
  OrderCreateCall create = [attempt, offer, quote](bool acceptClosed) {
    return createOrder(storeOrderArgs(attempt, offer, quote, acceptClosed)).future();
  };
  OrderCallResult result;
  {
    auto ordering = createOrderAskingRuClosed(page, create, attempt.isCurrent, false);
    result = co_await ordering;
  }
  // No result means that no order came back. If the checkout is held, the flags are left to
  // whoever holds it; otherwise the purchase is released here.
  if (!result) {
    if (!page->_checkoutHeld) {
      // When the order was reopened with another entry, the user did not decline, so no refusal is
      // recorded.
      if (!page->_entryOrderReopened) recordBlocked("location_confirmation_declined");
      page->_storePurchasing = false;
      page->_storeBuyBusy = false;
      page->_storeSuccessShown = false;
      // The flags are cleared even for an ended attempt, but only a current one redraws the page.
      if (attempt.isCurrent()) page->rebuild();
    }
    co_return;
  }
  {
    // Runs before the tests below, so it is also handed failed results.
    auto bundling = bundleOrdered(page, *result, attempt.isCurrent);
    co_await bundling;
  }
  if (!page->_consumerCurrent() || !attempt.isCurrent()) {
    log::debug(kTag, "[BUY FLOW] the attempt ended while the order was made");
    // The order may exist at this point, yet it is not passed to the store. Releasing the lock
    // lets the page start another purchase.
    page->_storePurchasing = false;
    co_return;
  }
  if (!result->isSuccess() || !result->data()) {
    const std::string code = result->code().value_or("");
    // any_cast on a pointer gives null for another type instead of throwing, so arbitrary details
    // can be tested.
    const bool gateway = std::any_cast<GatewayUnavailable>(&result->details()) != nullptr;
    // An unavailable gateway takes precedence over the answer's code, and any remaining case is a
    // general order failure.
    const std::string reason = gateway                          ? "gateway_unavailable"
                               : code == "trial_not_available" ? "trial_not_available"
                                                               : "order_creation_failed";
    const std::string message = result->message().value_or("");
    json::Json properties{{"reason", reason}, {"ok", false}, {"error", ClientDiagnostics::text(message)}};
    if (gateway) properties["kind"] = "gateway_unavailable";
    record("checkout_attempt_failed", std::move(properties));
    page->rebuild([&] {
      page->_storePurchasing = false;
      page->_storeBuyBusy = false;
      page->_storeSuccessShown = false;
      // A refused trial is not a dead end: it is withdrawn, and the message adds that paying is
      // still possible. For an order without a trial the same code only shows the server's
      // message.
      if (code == "trial_not_available" && offer.trial) {
        TrialOfferAnalytics::recordEvent("trial_refused_shown", {{"placement", "app_checkout"},
                                                                 {"reason", "trial_not_available"},
                                                                 {"method", "googlepay"}});
        withdrawRefusedTrial(*page);
        // The trim removes the leading line break when the server sent no message, leaving just
        // the added sentence.
        const std::string text =
            std::string(text::trim(message + "\n" + pageText(*page, "checkout_trial_unavailable_pay")));
        setStoreError(*page, text, attempt.revision, true);
      } else {
        setStoreError(*page, message, attempt.revision);
      }
    });
    co_return;
  }
  const OrderResponse order = *result->data();
  log::debug(kTag, "[BUY FLOW] order created: service " + order.serviceId + ", invoice " + order.invoiceId);
  // The last gate before the store. A shared order must match the reserved quote, and a trial must
  // have a non-empty account token. Otherwise the attempt ends here and the store is not opened.
  if ((page->_sharedTier && !(quote && sharedNativeReservationMatches(order, *quote))) ||
      (offer.trial && (!order.storeAccountToken || order.storeAccountToken->empty()))) {
    recordFailed("missing_store_account_token");
    endOfferChanged(attempt);
    co_return;
  }
  record("checkout_attempt_order_created",
         json::Json{{"service_id", order.serviceId}, {"invoice_id", order.invoiceId}, {"ok", true}});
  {
    // Awaited, so the start time for this service is stored before the store takes over; the
    // currency test is repeated afterwards.
    auto saving = ServerConfigTimer::instance().saveConfigStartTime(order.serviceId);
    co_await saving;
  }
  log::debug(kTag, "[BUY FLOW] configuration start time saved");
  if (!page->_consumerCurrent() || !attempt.isCurrent()) co_return;
  // Leaves a trace of the started checkout for the reminders. The call is not waited for, so the
  // purchase does not depend on it.
  CheckoutBreadcrumb crumb;
  crumb.startedAt = storeRouteNow();
  crumb.kind = "store";
  crumb.serviceId = order.serviceId;
  crumb.price = offer.price;
  crumb.freeTrial = offer.trial;
  ReminderScheduler::onCheckoutStarted(crumb).ignore();
  const std::string attemptId = ClientDiagnostics::attemptId().value_or("");
  log::debug(kTag, "[BUY FLOW] store step 2: handing " + attempt.productId + " to the store");
  // Quantity 1 even for several seats, because the product id stands for them. The invoice and
  // service ids tie the store purchase to the order made above.
  StoreBuyRequest request{.productId = attempt.productId,
                          .account = page->_consumerAccount,
                          .clientId = attempt.clientId,
                          .offer = offer,
                          .recurring = false,
                          .invoiceId = order.invoiceId,
                          .isCurrent = attempt.isCurrent,
                          .sharedStoreQuoteId = quote ? std::optional<std::string>(quote->quoteId) : std::nullopt,
                          .quantity = 1,
                          .serviceId = order.serviceId,
                          .storeAccountToken = order.storeAccountToken};
  // Not awaited: the outcome arrives through the callbacks. `_storePurchasing` therefore stays
  // true after this function ends, until one of them clears it.
  MyPurch::buy(std::move(request), storeCallbacks(attempt, attemptId, order.invoiceId)).ignore();
}

// The checks run from cheap to costly. Up to the point where the purchase lock is set nothing is
// awaited, so two quick presses cannot both pass the test for a running purchase.
Task<void> performStorePurchase(StoreAttempt attempt) {
  std::shared_ptr<SubscriptionPageState> page = attempt.page;
  if (!page->_consumerCurrent() || !attempt.isCurrent()) co_return;
  const std::optional<std::string> productId =
      attempt.productId.empty() ? std::nullopt : std::optional<std::string>(attempt.productId);

  // The personal tariff follows the kind of the product asked for.
  if (!page->_sharedTier && productId && !page->_storePurchasing) {
    const bool kind = MyPurch::isSubscriptionProduct(*productId);
    // Example: the page stands on subscription and the product asked for is a one-time one. `kind`
    // is false, so the page switches to one-time and reloads its products. While a purchase is
    // running the mode is left alone.
    if (kind != page->_storeSubscription && MyPurch::matchesPurchaseMode(productId, kind)) {
      record("checkout_attempt_mode_aligned", json::Json{{"kind", kind ? "subscription" : "one_time"}, {"ok", true}});
      page->rebuild([&] {
        page->_storeSubscription = kind;
        getProducts(*page);
      });
    }
  }
  if (!page->_sharedTier && page->_storeSubscription) {
    // The quantity must reach the page's minimum and equal that of the product. A page set to 3
    // with a product for 2 stops here, before the lock is taken.
    const bool fits = page->_storeQuantity >= minimumPurchaseQuantity(*page) &&
                      (!productId || storeProductQuantity(*productId) == page->_storeQuantity);
    if (!fits) {
      page->rebuild([&] { page->_storeError = "subscription_quantity_unavailable"; });
      co_return;
    }
  }
  // When slots are missing, the helper's true ends the attempt without touching the purchase
  // flags, as they have not been set yet.
  if (!page->_storeSubscription && !page->_storePurchasing &&
      stopForMissingSlots(*page, storeOneTimeCount(*page), false)) {
    co_return;
  }
  if (page->_storePurchasing) {
    recordBlocked("already_in_progress");
    log::debug(kTag, "[BUY FLOW] a store purchase is already in progress");
    co_return;
  }
  // Takes the lock and removes the previous attempt's error and refusal, so an old message does
  // not stand beside the spinner.
  page->rebuild([&] {
    page->_storePurchasing = true;
    page->_storeBuyBusy = true;
    page->_storeError.reset();
    page->_storeErrorStamp.reset();
    page->_storeRefusal.reset();
  });
  if (page->_storeSubscription) {
    auto checking = awaitSubscriptionCheck(attempt.isCurrent);
    co_await checking;
    // An attempt that ended during the wait releases both flags without a rebuild or a message.
    if (!page->_consumerCurrent() || !attempt.isCurrent()) {
      page->_storePurchasing = false;
      page->_storeBuyBusy = false;
      co_return;
    }
  }
  // Read after the wait, because mode and tier could have changed during it.
  const bool subscribe = page->_storeSubscription;
  const bool shared = page->_sharedTier;
  if (const std::optional<std::string> kind = blockingKind(*page, attempt.productId, subscribe, shared)) {
    log::debug(kTag, "[BUY FLOW] the product does not match the available purchase mode: " + *kind);
    recordBlocked("purchase_mode_unavailable", *kind);
    page->rebuild([&] {
      page->_storePurchasing = false;
      page->_storeBuyBusy = false;
      page->_storeSuccessShown = false;
      setStoreError(*page,
                    *kind == "subscription_check_pending" ? "checkout_subscription_check_pending"
                                                          : "store_offer_changed",
                    attempt.revision);
    });
    co_return;
  }
  // A given offer is resolved anew against the store's present offers; without one the product id
  // decides.
  const std::optional<StoreOffer> offer =
      attempt.offer ? MyPurch::resolveOffer(*attempt.offer) : MyPurch::offerById(productId);
  const int count = subscribe ? 1 : storeOneTimeCount(*page);
  // blockingKind looked only at the product. Here the shared check is repeated with the resolved
  // offer, the one that will really be bought.
  if (!productId || !offer || (shared && !sharedStoreSkuAllowed(*page, offer->productId(), count, offer))) {
    recordBlocked("store_offer_unavailable");
    endOfferChanged(attempt);
    co_return;
  }
  if (const std::optional<TrialOffer> trial = trialOffer(*page)) {
    bool eligible = false;
    {
      auto asking = trialWelcomeEligible();
      eligible = co_await asking;
    }
    if (!page->_consumerCurrent() || !attempt.isCurrent()) co_return;
    // With a trial in play, four things must hold after the wait: the same account revision, a
    // positive eligibility answer, a resolved offer that is a trial, and a fingerprint equal to
    // that of the page's trial. If one fails, the user sees that the offer changed.
    if (currentRevision() != page->_trialPageAccountRevision || !eligible || !offer->trial ||
        offer->fingerprint() != trial->fingerprint()) {
      recordBlocked("trial_eligibility_changed");
      endOfferChanged(attempt);
      co_return;
    }
  }
  // Stored back in the attempt, since onStoreResult later reads the trial mark from there.
  attempt.offer = offer;
  auto ordering = orderAndBuy(attempt, *offer);
  co_await ordering;
}

// The outer frame of an attempt: it records the start and turns an exception from a later step
// into an event and an error message, so none leaves this function.
Task<void> runStoreAttempt(StoreAttempt attempt) {
  std::shared_ptr<SubscriptionPageState> page = attempt.page;
  log::debug(kTag, "[BUY FLOW] start: product " + attempt.productId + ", pricing " + attempt.pricingId + ", client " +
                       attempt.clientId + ", store " + (pageStoreIsGooglePlay() ? "google_play" : "other"));
  record("checkout_attempt_started", json::Json{{"method", "googlepay"},
                                                {"pricing_id", attempt.pricingId},
                                                {"vpn_tier", tierOf(*page)},
                                                {"subscribe", page->_storeSubscription},
                                                {"trial", attempt.offer && attempt.offer->trial}});
  // Recorded as blocked even though no message is shown, so the started event does not stand
  // without an ending.
  if (!attempt.isCurrent()) {
    recordBlocked("screen_closed");
    co_return;
  }
  if (!page->mounted()) co_return;
  std::exception_ptr failure;
  try {
    auto performing = performStorePurchase(attempt);
    co_await performing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  std::string what = "unknown";
  try {
    // Thrown again only to read its text. Something that is not a std::exception keeps the word
    // "unknown".
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  record("checkout_attempt_failed", json::Json{{"reason", "store_exception"},
                                               {"ok", false},
                                               {"error", ClientDiagnostics::text(what)},
                                               {"stack", ClientDiagnostics::text(what, 4000)}});
  // The failure above is recorded in any case, but an ended attempt must not alter a page that may
  // already belong to another purchase.
  if (attempt.isCurrent()) endWithError(attempt, "unexpected_error");
}

}  // namespace

Task<bool> awaitSubscriptionCheck(CurrencyTest isCurrent) {
  for (int round = 0; round < kSubscriptionCheckRounds && isCurrent(); ++round) {
    auto pausing = toolkit::async::delay(kSubscriptionCheckPause);
    co_await pausing;
  }
  co_return false;
}

// Entry point for store purchases. It returns silently when the account is not current, the
// checkout is held, a purchase is running or the caller has withdrawn. An empty `callerCurrent`
// counts as no objection.
Task<void> buyFromStore(std::shared_ptr<SubscriptionPageState> page, CurrencyTest callerCurrent, std::string clientId,
                        RequestToken paymentOwner, std::string pricingId, std::string productId,
                        std::optional<StoreOffer> offer) {
  const auto callerSaysNo = [&callerCurrent] { return callerCurrent && !callerCurrent(); };
  if (!page->_consumerCurrent() || page->_checkoutHeld || page->_storePurchasing || callerSaysNo()) co_return;
  // A caller that already owns the page's payment passes its token and may go on only while the
  // page still holds it. A null token means a new purchase, which gets a token of its own.
  if (paymentOwner && page->_purchaseToken != paymentOwner) co_return;
  const RequestToken token = paymentOwner ? paymentOwner : newRequestToken();
  // Claiming the page with a new token makes `isCurrent` of earlier attempts false, as they
  // compare with their own token.
  page->_purchaseToken = token;
  std::weak_ptr<toolkit::ui::StateBase> weak = page->weak_from_this();
  // Combines page, account, token and the caller's own test. The page is held weakly here, so the
  // test itself does not keep it alive.
  CurrencyTest isCurrent = [weak, token, callerCurrent] {
    std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak);
    return alive && alive->_consumerCurrent() && alive->_purchaseToken == token && (!callerCurrent || callerCurrent());
  };
  StoreAttempt attempt{.page = page,
                       .isCurrent = std::move(isCurrent),
                       .clientId = std::move(clientId),
                       .revision = currentRevision(),
                       .pricingId = std::move(pricingId),
                       .productId = std::move(productId),
                       .offer = std::move(offer)};
  // The attempt runs under a fresh id, which orderAndBuy reads back from ClientDiagnostics to
  // label the store's callbacks.
  auto running = ClientDiagnostics::attempt(crypto::uuidV4(),
                                            [attempt] { return runStoreAttempt(attempt).future(); });
  co_await running;
}

}  // namespace korvel::app
