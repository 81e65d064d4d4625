/*
 * Runs a web purchase from the buy tap to an opened payment, a finished purchase or a message on
 * the page. startWebCheckout issues a token and a currency test, runAttempt records the attempt
 * and catches exceptions, and performWebCheckout checks plan, country, promo and slots before it
 * pays a pending invoice or creates an order, whose outcome afterOrderResult turns into page
 * state. The steps share the page's _webBusy flag and _purchaseToken. Since the account, cart or
 * page can change during a wait, the code tests again after waiting, usually through
 * guardWebCheckout, before it touches the page.
 */
#include "app/pages/subscription/web_checkout/web_checkout.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/rescue/crypto_trial.h"
#include "app/pages/subscription/rescue/gateway_alternatives.h"
#include "app/pages/subscription/slots/one_time_places.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/order_call.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/payment_return.h"
#include "app/pages/subscription/web_checkout/purchase_success.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/pages/subscription/web_checkout/web_order_inputs.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/orders/create_order.h"
#include "app/services/checkout/pending/pay_pending_order.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "lib/crypto/uuid.h"
#include "lib/text/trim.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;
using toolkit::async::Task;

int currentRevision() { return MyAPI::accountRevision().value(); }

void recordAttempt(const std::string& name, json::Json properties) { ClientDiagnostics::recordEvent(name, properties); }

void recordBlocked(const std::string& reason) {
  recordAttempt("checkout_attempt_blocked", json::Json{{"reason", reason}, {"ok", false}});
}

// Ends busy and shows `message` (an error) in one update.
void stopWithMessage(SubscriptionPageState& page, std::string message, int revision) {
  page.rebuild([&] {
    page._webBusy = false;
    setWebMessage(page, std::move(message), revision);
  });
}

// Asks webMethods for the list at the time of the call, so a method picked earlier fails here once
// the page's state no longer offers it.
bool methodOffered(const SubscriptionPageState& page, const std::string& method) {
  const std::vector<CheckoutMethod> methods = webMethods(page);
  return std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == method; });
}

// Besides a missing or empty URL, the literal text "null" counts as no URL, so such an order ends
// as missing_payment_url instead of opening a page named "null".
bool paymentUrlGiven(const OrderResponse& order) {
  return order.paymentUrl && !order.paymentUrl->empty() && *order.paymentUrl != "null";
}

// Has three outcomes that the caller must tell apart: nullopt means the order was not blocked by
// an unpaid promo order, an empty string means it was but the block names no order, and any other
// text is the id of the order to replace. Both the code and the PromoBlock details have to match;
// the any_cast gives null when the details hold another type.
std::optional<std::string> pendingOrderIdOfUnpaidBlock(const DataOrFailure<OrderResponse>& result) {
  if (result.isSuccess()) return std::nullopt;
  const std::string code = result.code().value_or("");
  if (code != "promo_already_used" && code != "promo_checkout_pending") return std::nullopt;
  const auto* block = std::any_cast<PromoBlock>(&result.details());
  if (block == nullptr || !block->isUnpaidOrder()) return std::nullopt;
  return block->pendingOrderId().value_or("");
}

// Packs the order into a callable that can be run more than once, for example first with
// acceptClosed false and then with true. Each run builds new arguments from the stored inputs.
OrderCreateCall createCall(std::shared_ptr<SubscriptionPageState> page, WebOrderInputs inputs, CurrencyTest isCurrent) {
  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  return [weak, inputs = std::move(inputs), isCurrent = std::move(isCurrent)](bool acceptClosed) {
    // The accepted quantity is read at call time, not when the callable is made, so a quantity the
    // page stores between two runs reaches the second one. If the page is gone, the quantity from
    // the inputs stands.
    std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
    CreateOrderArgs args =
        webOrderArgs(inputs, mounted ? mounted->_capacityAcceptedQuantity : std::nullopt, acceptClosed);
    args.isCurrent = isCurrent;
    return createOrder(std::move(args)).future();
  };
}

CheckoutBreadcrumb webBreadcrumb(std::string serviceId, std::string price, std::string currency) {
  CheckoutBreadcrumb crumb;
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  // Uses the running executor's clock when there is one, so the start time follows the same clock
  // as the tasks around it; outside an executor it falls back to the system clock.
  crumb.startedAt = executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
  crumb.kind = "web";
  crumb.serviceId = std::move(serviceId);
  crumb.price = std::string(text::trim(price));
  crumb.currency = std::string(text::trim(currency));
  crumb.freeTrial = false;
  return crumb;
}

// Pays an invoice that already exists instead of creating an order. It expects
// props().pendingPayment to be set, which performWebCheckout checks before the call, and it takes
// the stricter context test as isCurrent.
Task<void> payPendingInvoice(std::shared_ptr<SubscriptionPageState> page, int revision, CurrencyTest isCurrent,
                             Pricing plan, std::string method) {
  const PendingPayment& pending = *page->props().pendingPayment;
  const std::string invoiceId = pending.invoiceId;
  // A pending subscription that uses an entry service is paid here only if that entry is payable;
  // otherwise busy is released first and the user is taken to the entry in the account.
  if (pending.exitServiceId && pending.subscription && !entrySubscriptionPayable(pending.exitServiceId)) {
    page->rebuild([&] { page->_webBusy = false; });
    {
      auto awaiting1 = openEntryInAccount(page, pending.exitServiceId);
      co_await awaiting1;
    }
    co_return;
  }
  auto awaiting2 = payPendingOrder({.orderId = invoiceId,
                                    .paymentMethod = method,
                                    .accountScope = page->_consumerAccount,
                                    .accountRevision = page->_trialPageAccountRevision,
                                    .isCurrent = isCurrent});
  DataOrFailure<std::string> paid = co_await awaiting2;
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // A successful reply with an empty URL is not enough to open a payment, so it drops to the
  // failure branch below and shows unexpected_error unless the reply carries a message.
  if (paid.isSuccess() && paid.data() && !paid.data()->empty()) {
    std::string price;
    std::string currency;
    if (pending.order) {
      price = tidyPrice(pending.order->amount);
      currency = pending.order->currency;
    }
    ReminderScheduler::onCheckoutStarted(webBreadcrumb(pending.order ? pending.order->serviceId : "", price, currency))
        .ignore();
    recordCheckoutOpened(*page, "web", plan, false, method);
    if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
    {
      auto awaiting3 = openWebPayment(page, *paid.data(), "gateway", revision, isCurrent, invoiceId);
      co_await awaiting3;
    }
    co_return;
  }
  recordAttempt("checkout_attempt_failed", json::Json{{"reason", "pending_invoice_payment_failed"},
                                                      {"error", ClientDiagnostics::text(paid.message().value_or(""))},
                                                      {"ok", false}});
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  page->rebuild([&] {
    page->_webBusy = false;
    page->_orderHandoffShown = true;
    setWebMessage(*page, paid.message().value_or("unexpected_error"), revision);
  });
}

// Sorts the outcome of an order, and the order of the branches matters: nothing left to pay, then
// a dropped promo, then a payment URL to open, and last the failures. Each branch releases
// _webBusy itself or hands over to openWebPayment. The inputs are those of the first call, so they
// can still carry a promo code that the retry left out; promoDroppedHere tells the two cases
// apart.
Task<void> afterOrderResult(std::shared_ptr<SubscriptionPageState> page, int revision, CurrencyTest isCurrent,
                            DataOrFailure<OrderResponse> result, Pricing plan, WebOrderInputs inputs,
                            bool promoDroppedHere) {
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  {
    auto awaiting4 = bundleOrdered(page, result, isCurrent);
    co_await awaiting4;
  }
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // The order went out without the promo code the cart carried (an unpaid older order holds
  // it): its price is the full one, and no gift quote pays it.
  const bool promoDropped = result.isSuccess() && (promoDroppedHere || result.data()->promoDropped);
  // A gift promo covers the order, so success needs no payment even when the reply does not say
  // paid. That holds only if the code really went out: after a retry without it, inputs still has
  // the code, but promoDropped keeps this false and the order is treated as one at full price.
  const bool giftQuote =
      !promoDropped && inputs.args.promoCode && validPromo(*page) != nullptr && validPromo(*page)->gift();
  const std::string method = inputs.args.paymentMethod;

  if (result.isSuccess() && (giftQuote || result.data()->paid)) {
    recordAttempt("checkout_attempt_result", json::Json{{"kind", "already_paid"}, {"ok", true}});
    if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
    {
      auto awaiting5 = ActiveServicesCacheService::instance().requestRefresh(
          {.accountScope = page->_consumerAccount, .isCurrent = isCurrent});
      co_await awaiting5;
    }
    // The refresh is a wait, so the account or the cart may have changed by now; without this test
    // the success view could appear for another account.
    if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
    page->rebuild([&] { page->_webBusy = false; });
    std::optional<std::string> invite;
    // The invite is tagged "balance" only when referral money went into the order; a gift purchase
    // passes no tag, even with a referral amount above zero.
    if (!giftQuote && inputs.args.referralAmount > 0) invite = "balance";
    {
      auto awaiting6 = showPurchaseSuccessAndGoHome(page, revision, isCurrent, invite);
      co_await awaiting6;
    }
    co_return;
  }

  if (promoDropped && paymentUrlGiven(*result.data())) {
    // The user learns before paying that the code was not applied, and pays the full price
    // only by choosing to (the same order again, under the key its body already has).
    recordAttempt("checkout_attempt_blocked", json::Json{{"reason", "promo_dropped_unpaid_order"}, {"ok", false}});
    if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
    page->rebuild([&] {
      page->_webBusy = false;
      setWebMessage(*page, std::string(kPromoDroppedMessageKey), revision);
      // Has to follow setWebMessage, which resets _promoFailureShown to false; in the other order
      // the flag would be lost.
      page->_promoFailureShown = true;
    });
    co_return;
  }

  if (result.isSuccess() && paymentUrlGiven(*result.data())) {
    const OrderResponse& order = *result.data();
    // Set before the payment page opens, because from here on an order exists whether or not the
    // user pays it.
    page->_orderCreated = true;
    ReminderScheduler::onCheckoutStarted(webBreadcrumb(order.serviceId, plan.price, plan.currency)).ignore();
    recordCheckoutOpened(*page, "web", plan, inputs.subscribe, method, inputs.trial);
    recordAttempt("checkout_attempt_order_created",
                  json::Json{{"service_id", order.serviceId}, {"invoice_id", order.invoiceId}, {"ok", true}});
    if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
    if (page->props().onOrderCreated) page->props().onOrderCreated();
    std::optional<std::string> invite;
    if (!inputs.trial) invite = "gateway";
    {
      auto awaiting7 = openWebPayment(page, *order.paymentUrl, invite, revision, isCurrent, order.invoiceId);
      co_await awaiting7;
    }
    co_return;
  }

  // The pointer form of any_cast returns null when the details hold another type, so a null
  // gateway simply means a different kind of failure.
  const auto* gateway = result.isSuccess() ? nullptr : std::any_cast<GatewayUnavailable>(&result.details());
  const bool trialRefused = !result.isSuccess() && inputs.trial && result.code() == "trial_not_available";
  // The default reason stays for failures that match no case below. A success can get this far
  // only without a usable URL: for example, paid false and paymentUrl "null" is recorded as
  // missing_payment_url.
  std::string reason = "order_creation_failed";
  if (result.isSuccess()) {
    reason = "missing_payment_url";
  } else if (gateway != nullptr) {
    reason = "gateway_unavailable";
  } else if (trialRefused) {
    reason = "trial_not_available";
  }
  json::Json failed{{"reason", reason}};
  if (gateway != nullptr) {
    failed["kind"] = gateway->code;
    failed["method"] = gateway->method;
    failed["subscribe"] = inputs.subscribe;
  }
  failed["error"] = ClientDiagnostics::text(result.message().value_or(""));
  failed["ok"] = false;
  recordAttempt("checkout_attempt_failed", failed);
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;

  if (trialRefused) {
    TrialOfferAnalytics::recordEvent(
        "trial_refused_shown",
        json::Json{{"placement", "app_checkout"}, {"reason", "trial_not_available"}, {"method", method}})
        .ignore();
    // Puts the server's message above the advice to pay without the trial. If there is no message
    // the text starts with the line break, which trim removes, leaving the advice alone.
    const std::string text =
        std::string(text::trim(result.message().value_or("") + "\n" + MyAPI::tr("checkout_trial_unavailable_pay")));
    page->rebuild([&] {
      page->_webBusy = false;
      // The trial is withdrawn in the same update that shows the notice, so the page does not
      // offer the refused trial next to the text about it, and the next tap sends an ordinary
      // order.
      withdrawRefusedTrial(*page);
      setWebMessage(*page, text, revision, {.error = false, .info = true});
    });
    co_return;
  }
  if (gateway != nullptr) {
    const GatewayUnavailable details = *gateway;
    recordGatewayAlternativeShown(*page, details);
    page->rebuild([&] {
      page->_webBusy = false;
      // The gateway sheet takes the place of a text message, so message and stamp are cleared
      // together; a stamp left behind would refer to a notice that is no longer shown.
      page->_webMessage.reset();
      page->_webMessageStamp.reset();
      page->_gatewayUnavailable = details;
      page->_orderHandoffShown = true;
    });
    loadReferralBonus(page).ignore();
    scheduleGatewaySheet(*page);
    co_return;
  }
  DataOrFailure<OrderResponse> failure = result;
  // A success without a payment URL carries no error of its own, so it is replaced by a failure
  // with a general text; applyOrderFailure can then treat both cases alike.
  if (result.isSuccess()) failure = DataOrFailure<OrderResponse>::expected(MyAPI::tr("unexpected_error"));
  page->rebuild([&] {
    page->_webBusy = false;
    page->_orderHandoffShown = true;
    applyOrderFailure(*page, failure, revision);
  });
  loadReferralBonus(page).ignore();
}

// Wraps one attempt so that an exception from any step ends in a recorded event and a released
// page. The started event is written before the currency test, so an attempt that is already stale
// still leaves a trace.
Task<void> runAttempt(std::shared_ptr<SubscriptionPageState> page, int revision, CurrencyTest isCurrent,
                      RequestToken token) {
  const std::optional<Pricing> plan = selectedWebPlan(*page);
  recordAttempt("checkout_attempt_started",
                json::Json{{"method", page->_webMethod},
                           {"vpn_tier", page->_sharedTier ? "shared" : "personal"},
                           {"subscribe", page->_webRecurring},
                           {"trial", page->_trialSelected},
                           {"pricing_id", plan ? json::Json(plan->pricingId) : json::Json(nullptr)},
                           {"quantity", page->_webQuantity}});
  std::exception_ptr error;
  try {
    if (isCurrent()) {
      auto awaiting8 = performWebCheckout(page, revision, isCurrent, token);
      co_await awaiting8;
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception carry a text; anything else keeps "unknown
    // error".
    what = e.what();
  } catch (...) {
  }
  recordAttempt("checkout_attempt_failed",
                json::Json{{"reason", "exception"}, {"error", ClientDiagnostics::text(what)}, {"ok", false}});
  // The failure is recorded in any case, but a stale attempt must not write to the page, where a
  // newer one may own _webBusy and the message.
  if (!isCurrent()) co_return;
  page->rebuild([&] {
    page->_webBusy = false;
    if (page->_webRoute.value_or(false)) page->_orderHandoffShown = true;
    setWebMessage(*page, "unexpected_error", revision);
  });
}

}  // namespace

// True when the price in use is a placeholder, recognised by its id prefix: "nopay_synth_12"
// matches, "12_nopay_synth_" does not. On the shared tier with no web plans at all, the package
// prices are searched instead, and one placeholder among them is enough.
bool needsSyntheticPricingRefresh(const SubscriptionPageState& page) {
  constexpr std::string_view kSynthetic = "nopay_synth_";
  if (const std::optional<Pricing> plan = selectedWebPlan(page); plan && plan->pricingId.starts_with(kSynthetic)) {
    return true;
  }
  if (!page._sharedTier || !webPlans(page).empty()) return false;
  const std::vector<Pricing> pricing = effectivePackagePricing(page);
  return std::any_of(pricing.begin(), pricing.end(),
                     [&](const Pricing& p) { return p.pricingId.starts_with(kSynthetic); });
}

Task<std::optional<AccountInfo>> ensureNopaySignedIn(std::shared_ptr<SubscriptionPageState> page) {
  // The test-drive checkout context has no guest sign-in step: nothing signs a guest in.
  (void)page;
  co_return std::nullopt;
}

Task<void> refreshSyntheticNopayPricingIfNeeded(std::shared_ptr<SubscriptionPageState> page) {
  // The test-drive context carries no price refresh: the placeholder prices stay as given.
  (void)page;
  co_return;
}

// The common check after a wait. An empty test counts as not current. When it fails because the
// account revision moved, the page is released with promo_account_changed; when it fails for
// another reason, such as a newer token, the page is left as it is. The caller must stop on false
// in both cases.
bool guardWebCheckout(SubscriptionPageState& page, const CurrencyTest& isCurrent, int revision) {
  if (isCurrent && isCurrent()) return true;
  if (page.mounted() && page._consumerAccount &&
      page._consumerAccount->expectedAccountRevision() != currentRevision()) {
    page.rebuild([&] {
      page._webBusy = false;
      setWebMessage(page, "promo_account_changed", revision);
    });
  }
  return false;
}

// Asks the owner of the page to store a changed home-direct choice before the purchase goes on. An
// untouched choice needs no commit and returns true. A missing callback, no home country, an
// exception or an account change during the wait all return false, which performWebCheckout turns
// into unexpected_error.
Task<bool> commitPurchaseDirect(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return false;
  if (!page->_homeDirectTouched) co_return true;
  const auto& commit = page->props().onHomeDirectCommit;
  if (!commit || !page->_purchaseHomeCountry) co_return false;
  bool agreed = false;
  try {
    {
      auto awaiting9 = commit(page->_homeDirect);
      agreed = co_await awaiting9;
    }
  } catch (...) {
    co_return false;
  }
  if (!page->_consumerCurrent()) co_return false;
  // The mark is cleared only after agreement, so a refused choice is sent for commit again on the
  // next attempt.
  if (agreed) page->_homeDirectTouched = false;
  co_return agreed;
}

// Entry point for the buy tap. It does nothing while another checkout is busy or held, so a double
// tap starts one attempt.
Task<void> startWebCheckout(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent() || page->_webBusy || page->_checkoutHeld) co_return;
  if (isGuestNopay(*page)) {
    page->rebuild([&] {
      page->_webBusy = true;
      page->_webMessage.reset();
      page->_webMessageStamp.reset();
    });
    auto awaiting10 = ensureNopaySignedIn(page);
    const std::optional<AccountInfo> account = co_await awaiting10;
    if (page->mounted()) page->rebuild([&] { page->_webBusy = false; });
    // Tested again because the page was released during the update above and the sign-in took
    // time. A guest always ends here, since ensureNopaySignedIn returns no account.
    if (!account || !page->_consumerCurrent() || page->_webBusy || page->_checkoutHeld) co_return;
  }
  if (needsSyntheticPricingRefresh(*page)) {
    page->rebuild([&] { page->_webBusy = true; });
    {
      auto awaiting11 = refreshSyntheticNopayPricingIfNeeded(page);
      co_await awaiting11;
    }
    // Must be released before the attempt starts: performWebCheckout treats a set _webBusy as a
    // checkout in progress and would block itself.
    if (page->mounted()) page->rebuild([&] { page->_webBusy = false; });
  }
  RequestToken token = newRequestToken();
  // Storing the new token turns the currency test of an earlier attempt false, so its late results
  // no longer reach the page.
  page->_purchaseToken = token;
  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  // Holds the page weakly, so copies of the test kept by running requests do not keep it alive; a
  // page that is gone counts as not current.
  CurrencyTest isCurrent = [weak, token] {
    std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
    return mounted != nullptr && mounted->_consumerCurrent() && mounted->_purchaseToken == token;
  };
  const int revision = currentRevision();
  {
    auto awaiting12 = ClientDiagnostics::attempt(crypto::uuidV4(), [page, revision, isCurrent, token] {
      return runAttempt(page, revision, isCurrent, token).future();
    });
    co_await awaiting12;
  }
}

// Carries out the checks and the order itself. Up to the country check it relies on isCurrent
// alone; after that on contextTest, which also ties the attempt to the account request and context
// generation taken at the start.
Task<void> performWebCheckout(std::shared_ptr<SubscriptionPageState> page, int revision, CurrencyTest isCurrent,
                              RequestToken token) {
  (void)token;  // isCurrent holds the token; kept for the callers' symmetry with the store route
  if (!isCurrent()) co_return;
  std::optional<Pricing> selected = selectedWebPlan(*page);
  if (!selected || page->_webBusy) {
    recordBlocked(!selected ? "no_pricing_plan" : "already_in_progress");
    co_return;
  }
  // The page was built for one account revision. If the account has moved on, its prices and trial
  // offer belong to the old one, so the purchase stops before any request is sent.
  if (page->_trialPageAccountRevision != currentRevision()) {
    recordBlocked("account_changed");
    if (isCurrent()) stopWithMessage(*page, "promo_account_changed", revision);
    co_return;
  }

  // These three values are taken before the first wait and compared afterwards, which shows
  // whether the user changed the account, the context or the payment mode in the meantime.
  const AccountInfoFuture request = trialAccount(*page);
  const int generation = page->_checkoutContextGeneration;
  const std::pair<bool, bool> mode{page->_webRecurring, page->_trialSelected};
  // Marks the page busy and clears what the last attempt left behind in one update, so an old
  // message, gateway sheet or awaited payment return cannot mix with this attempt.
  page->rebuild([&] {
    if (!page->_selectedPricingId) page->_selectedPricingId = selected->pricingId;
    page->_webBusy = true;
    page->_webMessage.reset();
    page->_webMessageStamp.reset();
    page->_gatewayUnavailable.reset();
    page->_bindingRescueShown = false;
    page->_orderHandoffShown = false;
    page->_cryptomusPromptShown = false;
    page->_awaitingPaymentReturn = false;
    page->_paymentReturnTest = nullptr;
    page->_lastOrderMethod = page->_webMethod;
    page->_lastOrderRecurring = page->_webRecurring || page->_trialSelected;
  });

  // Used where isCurrent has just returned false: with this test guardWebCheckout goes straight to
  // its account-change check and cannot return true.
  const CurrencyTest never = [] { return false; };
  auto awaiting13 = commitPurchaseDirect(page);
  const bool committed = co_await awaiting13;
  if (!isCurrent()) {
    guardWebCheckout(*page, never, revision);
    co_return;
  }
  if (!committed) {
    stopWithMessage(*page, "unexpected_error", revision);
    co_return;
  }

  auto awaiting14 = checkoutCountryFor(page, request, generation);
  const std::optional<bool> country = co_await awaiting14;
  if (!isCurrent()) {
    guardWebCheckout(*page, never, revision);
    co_return;
  }
  // No country answer, or one that belongs to an older request or generation, must not decide
  // where the order is allowed, so the attempt ends here.
  if (!country || !checkoutContextCurrent(*page, request, generation)) {
    if (page->mounted()) stopWithMessage(*page, "promo_account_changed", revision);
    co_return;
  }

  bool cryptoStop = false;
  page->rebuild([&] {
    withdrawTrialForCrypto(*page);
    // Stops if the mode the user confirmed is no longer the one to be ordered. For example, mode
    // is {true, true} at the tap; if withdrawing the trial leaves {true, false}, the pairs differ
    // and the user sees the crypto note instead of being charged without a trial. Recurring
    // payment with only crypto available stops as well.
    const std::pair<bool, bool> now{page->_webRecurring, page->_trialSelected};
    cryptoStop = now != mode || (cryptoOnly(*page) && page->_webRecurring);
  });
  if (cryptoStop) {
    stopWithMessage(*page, "crypto_only_note_title", revision);
    co_return;
  }

  // Selected again, because the waits above and the trial withdrawal may have changed the offer
  // since the first selection.
  const std::optional<Pricing> plan = selectedWebPlan(*page);
  const bool trialInPlay = page->_trialSelected && page->_webRecurring;
  if (!plan || !methodOffered(*page, page->_webMethod)) {
    stopWithMessage(*page, "unexpected_error", revision);
    co_return;
  }

  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  const CurrencyTest contextTest = [isCurrent, weak, request, generation] {
    if (!isCurrent()) return false;
    std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
    return mounted != nullptr && checkoutContextCurrent(*mounted, request, generation);
  };

  // Reads the page on each call, so the second use below sees the result of the requote. A trial
  // in play is exempt, so a code without a quote does not hold it up.
  const auto promoUnquoted = [&] {
    return promoEligible(*page) && !text::trim(page->_promoCode).empty() && validPromo(*page) == nullptr &&
           !trialInPlay;
  };
  // Only a code that came from a link or from the server is quoted here without asking; one the
  // user typed falls through to promo_apply_first. A code that already failed or awaits a retry is
  // not quoted again.
  if (promoUnquoted() && (promoFromLink(*page) || promoFromServerAuto(*page)) && !promoRetryHere(*page) &&
      !promoFailedHere(*page)) {
    // Busy is released for the requote, so the return after a failed one leaves a usable page; it
    // is set again once the quote is there.
    page->rebuild([&] { page->_webBusy = false; });
    auto awaiting15 = requotePromoForCart(page);
    const bool requoted = co_await awaiting15;
    if (!requoted) co_return;
    if (!guardWebCheckout(*page, contextTest, revision)) co_return;
    page->rebuild([&] { page->_webBusy = true; });
  }
  if (promoUnquoted()) {
    recordBlocked("promo_not_validated");
    if (!guardWebCheckout(*page, contextTest, revision)) co_return;
    const bool retry = promoRetryHere(*page);
    page->rebuild([&] {
      page->_webBusy = false;
      setWebMessage(*page, retry ? "promo_requote_failed" : "promo_apply_first", revision);
      if (retry) page->_promoFailureShown = true;
    });
    co_return;
  }

  // Applies to one-time purchases only, since a pending invoice already has its contents. With 3
  // places bought and 2 chosen, one is missing and the user is sent to fill it.
  if (!page->_webRecurring && !paysPendingInvoice(*page) && oneTimeSlotsMissing(*page, oneTimeCount(*page)) > 0) {
    recordBlocked("slot_location_missing");
    if (!guardWebCheckout(*page, contextTest, revision)) co_return;
    page->rebuild([&] { stopForMissingSlots(*page, oneTimeCount(*page), true); });
    co_return;
  }

  // A snapshot of the cart: later edits on the page do not change this order, apart from the
  // accepted quantity that createCall reads when it runs.
  WebOrderInputs inputs = webOrderInputs(*page, *plan);
  const std::string method = page->_webMethod;
  page->_lastOrderMethod = method;

  const std::optional<int> entry = entryForExit(*page);
  if (entry && (method == "googlepay" || method == "stripe_applepay") && !entrySubscriptionPayable(entry)) {
    page->rebuild([&] { page->_webBusy = false; });
    {
      auto awaiting16 = openEntryInAccount(page, entry);
      co_await awaiting16;
    }
    co_return;
  }

  const std::optional<PendingPayment>& pending = page->props().pendingPayment;
  // A new order bought while an older one is unpaid names that invoice as the one it replaces. An
  // id that is already set is kept, and the claimed flag records that this page set it.
  if (!paysPendingInvoice(*page) && pending && pending->order && !pending->order->invoiceId.empty() &&
      !replacingInvoiceId() && page->_trialPageAccountRevision == currentRevision()) {
    setReplacingInvoiceId(pending->order->invoiceId);
    page->_replacingInvoiceClaimed = true;
  }

  // The separate Google Pay route is for personal plans without referral money; a shared plan, or
  // one partly paid from the balance, goes on to the ordinary order below.
  if (!page->_sharedTier && inputs.args.referralAmount == 0 && method == "googlepay") {
    page->rebuild([&] { page->_webBusy = false; });
    {
      auto awaiting17 = startGooglePayFromCheckout(page);
      co_await awaiting17;
    }
    co_return;
  }

  if (paysPendingInvoice(*page) && pending) {
    {
      auto awaiting18 = payPendingInvoice(page, revision, contextTest, *plan, method);
      co_await awaiting18;
    }
    co_return;
  }

  auto awaiting19 = createOrderAskingRuClosed(page, createCall(page, inputs, contextTest), contextTest);
  OrderCallResult result = co_await awaiting19;
  bool promoDroppedHere = false;
  if (result) {
    // Gives a blocked promo one more try. If the block names an order, say "A1", the same cart is
    // sent again as its replacement and keeps the code; if it names none, the cart is sent without
    // code and quote. The second result is final and is not examined for another block.
    if (const std::optional<std::string> blockOrder = pendingOrderIdOfUnpaidBlock(*result)) {
      WebOrderInputs again = inputs;
      if (!blockOrder->empty()) {
        setReplacingInvoiceId(*blockOrder);
      } else {
        promoDroppedHere = again.args.promoCode.has_value() || again.args.promoQuoteId.has_value();
        again = withoutPromo(std::move(again));
      }
      {
        auto awaiting20 = createOrderAskingRuClosed(page, createCall(page, again, contextTest), contextTest);
        result = co_await awaiting20;
      }
    }
  }
  if (result) {
    {
      auto awaiting21 =
          afterOrderResult(page, revision, contextTest, std::move(*result), *plan, std::move(inputs), promoDroppedHere);
      co_await awaiting21;
    }
    co_return;
  }
  // No result means that no order was placed. A held checkout returns without touching the page;
  // otherwise busy is released, and the event is recorded as a declined location unless the entry
  // order was reopened.
  if (page->_checkoutHeld) co_return;
  if (!guardWebCheckout(*page, contextTest, revision)) co_return;
  if (!page->_entryOrderReopened) recordBlocked("location_confirmation_declined");
  if (!guardWebCheckout(*page, contextTest, revision)) co_return;
  if (page->mounted()) page->rebuild([&] { page->_webBusy = false; });
}

}  // namespace korvel::app
