// The renewal page's automatic renewal: the subscribe section and the subscription order.

#include "app/pages/service_renewal/checkout/renewal_subscribe.h"

#include <algorithm>
#include <utility>

#include "app/pages/service_renewal/load/renewal_load.h"
#include "app/pages/service_renewal/watch/payment_watch.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/orders/renew_order.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

// Leads the user into the subscribe section, places the subscription order and follows it to
// payment. _openSubscribe switches a full page in place, while a sheet pushes a second, full page
// and reloads when that one closes. _subscribe takes a new action token, and after the order and
// the payment page it goes on only while that token's test holds. It records _subscribing and
// _awaitingPayment, from which the load later recognises the finished subscription. The _busy and
// _subPageOpen flags keep the two flows from overlapping.
toolkit::async::Task<void> _openSubscribe(std::shared_ptr<ServiceRenewalState> page) {
  if (!page->_consumerCurrent() || page->_busy || page->_subPageOpen) co_return;
  const ServiceRenewalPageProps& props = page->props();
  AppActionEvents::send("vpn_autorenew_offer_opened",
                        {{"service_id", props.serviceId}, {"entry", props.fullPage ? "page" : "sheet"}});
  if (props.fullPage) {
    page->rebuild([&] {
      page->_subscribeMode = true;
      page->_error.reset();
    });
    co_return;
  }
  // Raised before the push, so a second tap cannot open another page and _subscribe on this page
  // stays blocked underneath it.
  page->rebuild([&] { page->_subPageOpen = true; });
  toolkit::async::Future<std::any> closing =
      MyNavigator::pushToRight(page->context(), ServiceRenewalPage::kRouteName,
                               ServiceRenewalPage::create({.serviceId = props.serviceId,
                                                           .accountScope = *page->_consumerAccount,
                                                           .isCurrent = page->consumerTest(),
                                                           .useReferralBalance = false,
                                                           .fullPage = true,
                                                           .initialSubscribe = true,
                                                           .forcePay = false}));
  co_await closing;
  // Lowered before the account test, since the early return below would otherwise leave both flows
  // blocked.
  page->rebuild([&] { page->_subPageOpen = false; });
  if (!page->_consumerCurrent()) co_return;
  toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
  co_await reload;
}

toolkit::async::Task<void> _subscribe(std::shared_ptr<ServiceRenewalState> page) {
  if (!page->_consumerCurrent() || page->_busy || page->_subPageOpen || page->_awaitingPayment || !page->_info) {
    co_return;
  }
  const RenewalOption* subOption = page->_subOption();
  const std::vector<CheckoutMethod> methods = page->_subMethods();
  if (subOption == nullptr || page->_offer() == nullptr || methods.empty()) co_return;
  // A chosen method that is no longer offered gives way to the first in the list: with "b" chosen
  // and "a", "c" offered, the order uses "a". The page's own _subMethod is not changed.
  const bool chosenOffered = std::any_of(methods.begin(), methods.end(),
                                         [&](const CheckoutMethod& m) { return m.id == page->_subMethod; });
  const std::string method = chosenOffered ? page->_subMethod : methods.front().id;
  // Both are copied before the first co_await, because a load running meanwhile may assign
  // page->_info. The copy also keeps the paid-until date as it stood before the order.
  const ServiceRenewalInfo info = *page->_info;
  const RenewalOption option = *subOption;
  const RenewalToken action = newRenewalToken();
  page->_actionToken = action;
  const CurrencyTest current = page->actionTest(action);
  page->rebuild([&] {
    page->_busy = true;
    page->_error.reset();
    page->_notice.reset();
  });

  toolkit::async::Task<DataOrFailure<OrderResponse>> ordering =
      subscribeServiceCheckout({.serviceId = page->props().serviceId,
                                .paymentMethod = method,
                                .accountScope = *page->_consumerAccount,
                                .expectedTotal = text::realNumber(text::trim(option.price)),
                                .isCurrent = current,
                                .pricingId = option.pricingId});
  const DataOrFailure<OrderResponse> reply = co_await ordering;
  // A success without an order in it counts as a failure and ends in the error branch at the
  // bottom; without a code of its own it is reported as "status".
  const bool ok = reply.isSuccess() && reply.data().has_value();
  json::Json submitted{{"service_id", page->props().serviceId}, {"method", method}, {"pricing_id", option.pricingId},
                       {"ok", ok}};
  if (!ok) submitted["error"] = reply.code().value_or("status");
  AppActionEvents::send("vpn_autorenew_submitted", submitted);
  // Tested after the event, so an order that was sent is reported even when the page has moved on.
  // Nothing on the page is touched past this point by a replaced action.
  if (!current()) co_return;

  if (ok) {
    const OrderResponse order = *reply.data();
    // Set before the payment page opens, so a reload that happens while it is open can already
    // notice the subscription.
    page->rebuild([&] {
      page->_paidUntilBefore = info.paidUntil;
      page->_subscribing = true;
      page->_awaitingPayment = true;
    });
    if (!order.paid) {
      toolkit::async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(
          order.paymentUrl.value_or(""), "renewal_autorenew", {.title = "VPN #" + page->props().serviceId});
      const CheckoutOutcome outcome = co_await opening;
      if (!current()) co_return;
      page->rebuild([&] {
        page->_busy = false;
        // Failure and cancel both end the wait, but only a failure shows an error. Any other
        // outcome keeps _awaitingPayment, and the watch below then looks for the payment.
        if (outcome == CheckoutOutcome::failed || outcome == CheckoutOutcome::cancel) {
          page->_awaitingPayment = false;
          page->_subscribing = false;
        }
        if (outcome == CheckoutOutcome::failed) page->_error = page->text("renewal_autorenew_error");
      });
      toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
    co_await reload;
      // The reload keeps the action token, so the test can still hold here. If the load already
      // saw the subscription it cleared _awaitingPayment, and no watch is needed.
      if (current() && page->_awaitingPayment) _watchPayment(*page);
      co_return;
    }
    page->rebuild([&] { page->_busy = false; });
    _watchPayment(*page);
    if (!current()) co_return;
    toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
    co_await reload;
    co_return;
  }

  // The offer differs from what was ordered, so the chosen pricing id is dropped and a notice
  // takes the place of an error before the page loads the options again.
  if (reply.code() == std::optional<std::string>("renewal_changed")) {
    AppActionEvents::send("vpn_renew_options_refreshed",
                          {{"service_id", page->props().serviceId}, {"method", method}, {"placement", "autorenew"}});
    page->rebuild([&] {
      page->_busy = false;
      page->_error.reset();
      page->_subPricingId.reset();
      page->_notice = page->text("renewal_options_refreshed");
    });
    // Not awaited: the page's own reload does not depend on the services cache.
    ActiveServicesCacheService::instance()
        .requestRefresh({.accountScope = *page->_consumerAccount, .isCurrent = current})
        .ignore();
    toolkit::async::Task<void> reload = _load(page, {.replaceActions = false});
    co_await reload;
    co_return;
  }
  page->rebuild([&] {
    page->_busy = false;
    const std::string message = reply.message().value_or("");
    page->_error = message.empty() ? page->text("renewal_autorenew_error") : message;
  });
}

}  // namespace korvel::app
