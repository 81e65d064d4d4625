#pragma once

// payPendingOrder: pays an unpaid order again through a payment gateway, POST
// "<base>/orders/<id>/pay" with {"payment_method": <method id>} as the caller's account
// request (one token refresh and one repeat after a 401). The answer is the gateway's
// payment URL, which the caller opens through the checkout window.
//
//   DataOrFailure<std::string> url = co_await payPendingOrder({.orderId = order.invoiceId,
//       .paymentMethod = "stripe_card", .accountScope = scope,
//       .accountRevision = scope.expectedAccountRevision(), .isCurrent = pageIsCurrent});
//
// The caller is current while its scope is, the scope's revision is the one the caller
// passed and its own test answers true; a caller that is not (before the send, after it or
// in the error path) gets the translated "promo_account_changed" with the code
// "account_superseded", which callers drop without showing it. Other failures: the
// translated "pay_order_gone" for an order the backend no longer knows (404), the
// shared-VPN refusal's text and code, the body's "message" of a success reply without a
// payment URL, else the translated "unexpected_error".

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct PayPendingOrderArgs {
  std::string orderId;
  // A payment method id of the backend ("stripe_card", "paypal", ...).
  std::string paymentMethod;
  // The caller's scope; none: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  // The account revision the caller started under; none: the scope's own.
  std::optional<int> accountRevision;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<std::string>> payPendingOrder(PayPendingOrderArgs args);

}  // namespace korvel::app
