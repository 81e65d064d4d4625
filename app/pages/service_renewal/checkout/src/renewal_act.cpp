// The renewal page's renew control: what the effective renewal action leads to, and the web
// checkout of one renewal.

#include "app/pages/service_renewal/checkout/renewal_act.h"

#include <algorithm>
#include <any>
#include <utility>

#include "app/pages/recurring_subscription/recurring_subscription_page.h"
#include "app/pages/service_renewal/checkout/renewal_promo.h"
#include "app/pages/service_renewal/load/renewal_load.h"
#include "app/pages/service_renewal/watch/payment_watch.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/entry/store_page_link.h"
#include "app/services/checkout/orders/renew_order.h"
#include "app/services/checkout/promo/calls/quote_promo.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Describes the outcome of an order attempt. A reply counts as ok when it succeeded and carries an
// order; a success without data is reported with ok false and, if it has no code, the error
// "status".
json::Json submittedEvent(const ServiceRenewalState& page, const std::string& method, const std::string& pricingId,
                          const DataOrFailure<OrderResponse>& reply) {
  const bool ok = reply.isSuccess() && reply.data().has_value();
  json::Json properties{{"service_id", page.props().serviceId}, {"method", method}, {"pricing_id", pricingId}, {"ok", ok}};
  if (!ok) properties["error"] = reply.code().value_or("status");
  return properties;
}

// The method to offer when the gateway of `failed` is unavailable: the first of the page's
// other methods that the backend names as an alternative, else the first other one.
std::optional<std::string> gatewayAlternative(const ServiceRenewalState& page, const GatewayUnavailable& details,
                                              const std::string& failed) {
  // The page's order of methods decides, not the backend's. With methods a, b, c, a failed "a" and
  // the alternatives c, b, the result is b. If the backend names none of the remaining methods,
  // the first of them is taken; if none remain, there is no alternative.
  std::vector<CheckoutMethod> remaining;
  for (const CheckoutMethod& method : page._methods()) {
    if (method.id != failed) remaining.push_back(method);
  }
  for (const CheckoutMethod& method : remaining) {
    if (std::any_of(details.alternatives.begin(), details.alternatives.end(),
                    [&](const GatewayAlternative& alternative) { return alternative.method == method.id; })) {
      return method.id;
    }
  }
  if (remaining.empty()) return std::nullopt;
  return remaining.front().id;
}

// Opens the recurring subscriptions page and waits for it to close. The answer true switches this
// page to a single payment; false or no answer reloads the info, because the subscription may have
// changed in the meantime.
toolkit::async::Task<void> openRecurringPage(std::shared_ptr<ServiceRenewalState> page, RenewalToken action) {
  const CurrencyTest current = page->actionTest(action);
  page->rebuild([&] { page->_subPageOpen = true; });
  toolkit::async::Future<std::optional<bool>> closing = openRecurringSubscriptionPage(
      page->context(), {.vpnId = page->props().serviceId,
                        .returnToRenewal = true,
                        .accountScope = *page->_consumerAccount,
                        .isCurrent = current});
  const std::optional<bool> back = co_await closing;
  // Reset before the currency test: _act refuses to start while _subPageOpen is set, so a
  // superseded action that left it set would block the control.
  page->rebuild([&] { page->_subPageOpen = false; });
  if (!current()) co_return;
  if (back == true) {
    page->rebuild([&] { page->_payOnce = true; });
    co_return;
  }
  toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
  co_await reload;
}

// Runs one web renewal from promo check to payment watch. Each wait is a point where the page or
// the action may be superseded, so `current` is tested after the quote, the order and the payment
// window before their results reach the page. `info` is the caller's copy from before the order.
// The order's reply then leads to one of three ends: an order to pay or already paid, changed
// renewal options, or an error with a possible other method.
toolkit::async::Task<void> checkout(std::shared_ptr<ServiceRenewalState> page, RenewalToken action,
                                    ServiceRenewalInfo info) {
  const CurrencyTest current = page->actionTest(action);
  page->rebuild([&] {
    page->_busy = true;
    page->_error.reset();
    page->_notice.reset();
  });

  // A code is entered but has no valid quote. A typed code that was not applied, or a cart without
  // a pricing id, stops here with a request to apply it first. A code from a link, or one applied
  // earlier, is quoted again, so the user does not pay without the expected discount.
  if (!page->_promoCode.empty() && !page->_validPromo()) {
    if ((!page->_promoFromLink() && page->_appliedPromoCode != page->_promoCode) || page->_pricingId().empty()) {
      page->rebuild([&] {
        page->_busy = false;
        page->_error = page->text("promo_apply_first");
      });
      co_return;
    }
    toolkit::async::Future<DataOrFailure<PromoQuote>> quoting = renewalPromoQuote(page, page->_promoCode);
    const DataOrFailure<PromoQuote> quoted = co_await quoting;
    if (!current()) co_return;
    // The cart key is compared after the wait, since the term or method may have changed while the
    // quote was on its way. A quote for the former cart is refused even though the request
    // succeeded.
    if (!quoted.isSuccess() || !quoted.data() || quoted.data()->cartKey() != page->_promoCartKey()) {
      page->rebuild([&] {
        page->_busy = false;
        page->_error = quoted.isSuccess() ? page->text("promo_apply_first") : quoted.message().value_or("");
      });
      co_return;
    }
    // Stored before the bonus and the valid promo are read below, so that both are taken from the
    // state that includes the new quote.
    page->rebuild([&] { page->_promoQuote = std::make_shared<const PromoQuote>(*quoted.data()); });
  }

  const RenewalOption* option = page->_option();
  const double bonus = page->_bonusApplied();
  std::optional<double> expectedTotal;
  // The total is sent along when another term is chosen or a bonus is applied. It is parsed from
  // the option's price text after trimming, so " 9.50 " is sent as 9.5; in other cases it stays
  // unset.
  if (option != nullptr && (page->_otherTerm() || bonus > 0)) expectedTotal = text::realNumber(text::trim(option->price));
  const PromoQuotePtr promo = page->_validPromo();
  // Copies, because the page's selection can change during the order. The event, the invite
  // trigger and the search for an alternative must refer to the method that was really ordered.
  const std::string method = page->_method;
  const std::string pricingId = page->_pricingId();
  toolkit::async::Task<DataOrFailure<OrderResponse>> ordering =
      renewServiceCheckout({.serviceId = page->props().serviceId,
                            .paymentMethod = method,
                            .accountScope = *page->_consumerAccount,
                            .expectedTotal = expectedTotal,
                            .isCurrent = current,
                            .pricingId = pricingId,
                            .referralAmount = bonus,
                            .referralTotal = page->_bonusTotal(),
                            .promoQuote = promo ? std::optional<PromoQuote>(*promo) : std::nullopt});
  const DataOrFailure<OrderResponse> reply = co_await ordering;
  // Sent before the currency test, so an order that was submitted is reported even if the user has
  // left the page or started something else.
  AppActionEvents::send("vpn_renew_submitted", submittedEvent(*page, method, pricingId, reply));
  if (!current()) co_return;

  if (reply.isSuccess() && reply.data()) {
    const OrderResponse order = *reply.data();
    page->rebuild([&] {
      // The paid-until date from before the order is kept as the starting point against which the
      // payment watch can notice a change.
      page->_paidUntilBefore = info.paidUntil;
      page->_awaitingPayment = true;
      // The trigger follows how the renewal was paid: an open order by its method, a paid one by
      // balance if a bonus was used without a gift promo. A paid order without a bonus clears any
      // trigger from an earlier attempt.
      if (!order.paid) {
        page->_inviteTrigger = method.find("applepay") != std::string::npos ? kInviteTriggerApplePay
                                                                            : kInviteTriggerGateway;
      } else if (bonus > 0 && (!promo || !promo->gift())) {
        page->_inviteTrigger = kInviteTriggerBalance;
      } else {
        page->_inviteTrigger.reset();
      }
    });
    if (!order.paid) {
      toolkit::async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(
          order.paymentUrl.value_or(""), "renewal", {.title = "VPN #" + page->props().serviceId});
      const CheckoutOutcome outcome = co_await opening;
      if (!current()) co_return;
      page->rebuild([&] {
        page->_busy = false;
        // Failed and cancelled both end the waiting, but just a failure shows an error. Any other
        // outcome leaves _awaitingPayment set, as closing the window does not prove whether the
        // payment went through.
        if (outcome == CheckoutOutcome::failed || outcome == CheckoutOutcome::cancel) page->_awaitingPayment = false;
        if (outcome == CheckoutOutcome::failed) page->_error = page->text("renewal_payment_error");
      });
      toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
  co_await reload;
      if (!current()) co_return;
      // Evaluated after the reload, so the fresh info counts: a service reported as "restoring" is
      // watched even if the window was cancelled.
      if (page->_awaitingPayment || (page->_info && page->_info->renewalAction == "restoring")) _watchPayment(*page);
      co_return;
    }
    // This order was paid at once, so its promo code is used up and the remembered link code is
    // dropped. On the path above, with payment still open, it is kept.
    if (promo) PromoLinks::clear().ignore();
    page->rebuild([&] { page->_busy = false; });
    _watchPayment(*page);
    if (!current()) co_return;
    toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
  co_await reload;
    co_return;
  }

  // The options the user chose from no longer hold. The quote and the selected term depend on them
  // and are dropped before the reload, and a notice replaces the error, so the user can choose
  // again.
  if (reply.code() == std::optional<std::string>("renewal_changed")) {
    AppActionEvents::send("vpn_renew_options_refreshed", {{"service_id", page->props().serviceId}, {"method", method}});
    page->rebuild([&] {
      page->_busy = false;
      page->_error.reset();
      page->_promoQuote.reset();
      page->_selectedPricingId.reset();
      page->_notice = page->text("renewal_options_refreshed");
    });
    ActiveServicesCacheService::instance()
        .requestRefresh({.accountScope = *page->_consumerAccount, .isCurrent = current})
        .ignore();
    toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
  co_await reload;
    co_return;
  }

  std::optional<std::string> alternative;
  // The pointer form of any_cast gives null when the details hold another type, so other failures
  // skip this block without an exception.
  if (const auto* details = std::any_cast<GatewayUnavailable>(&reply.details())) {
    alternative = gatewayAlternative(*page, *details, method);
    json::Json shown{{"action", "gateway_alternative_shown"},
                     {"service_id", page->props().serviceId},
                     {"method", method},
                     {"reason", "gateway_unavailable"}};
    // The event is sent even when no alternative was found; "kind" is then absent.
    if (alternative) shown["kind"] = *alternative;
    shown["where"] = "renewal";
    AppActionEvents::send("ui_action", shown);
  }
  page->rebuild([&] {
    page->_busy = false;
    page->_error = reply.message().value_or(page->text("renewal_payment_error"));
    // The method is changed before the linked promo is restored, because promo quotes are bound to
    // the cart and a change of method can drop the code. The order itself is not repeated: the
    // user sees the error and has to press again.
    if (alternative && *alternative != page->_method) {
      page->_method = *alternative;
      _restoreLinkedPromoIfDropped(*page);
    }
  });
  // This code means that the order's outcome is not known, so the info is loaded again to see
  // where the renewal stands. If the details are of another type or give an empty reason,
  // "unknown" is reported.
  if (reply.code() == std::optional<std::string>(kCheckoutProcessingCode) && current()) {
    const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&reply.details());
    AppActionEvents::send("ui_action", {{"action", "renewal_outcome_check"},
                                        {"service_id", page->props().serviceId},
                                        {"method", method},
                                        {"reason", unknown != nullptr && !unknown->reason.empty() ? unknown->reason
                                                                                                  : std::string("unknown")}});
    toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
  co_await reload;
  }
}

}  // namespace

// Chooses the path by the effective action; a value not named here does nothing. The store links
// have no follow-up on this page, whereas the other two paths update it when they finish.
toolkit::async::Task<void> _act(std::shared_ptr<ServiceRenewalState> page) {
  // No wait lies between this check and the start of the chosen path, so a second press finds
  // _busy or _subPageOpen already set by checkout or openRecurringPage.
  if (!page->_consumerCurrent() || !page->_info || page->_busy || page->_subPageOpen) co_return;
  const RenewalToken action = newRenewalToken();
  page->_actionToken = action;
  // A copy, since a load during the waits may replace _info, and checkout needs the values from
  // before the payment.
  const ServiceRenewalInfo info = *page->_info;
  const std::string effective = page->_effectiveAction();
  if (effective == "gateway") {
    toolkit::async::Task<void> opening = openRecurringPage(page, action);
    co_await opening;
  } else if (effective == "apple" || effective == "google") {
    toolkit::async::Future<bool> launching =
        launchUrl(effective == "apple" ? kAppleSubscriptionsUrl : kGoogleSubscriptionsUrl, LaunchMode::externalApplication);
    co_await launching;
  } else if (effective == "pay" && !page->_awaitingPayment && !page->_renewed) {
    toolkit::async::Task<void> paying = checkout(page, action, info);
    co_await paying;
  }
}

}  // namespace korvel::app
