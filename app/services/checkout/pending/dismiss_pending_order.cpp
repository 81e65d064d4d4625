/*
 * Checks the order id, posts the dismissal through the shared account call and logs how it ended.
 * The result goes no further than the log, so a refusal and a success look alike to the caller.
 */
#include "app/services/checkout/pending/dismiss_pending_order.h"

#include <algorithm>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "lib/log/log.h"

namespace korvel::app {

bool isDismissableOrderId(std::string_view orderId) {
  return !orderId.empty() && std::all_of(orderId.begin(), orderId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

toolkit::async::Task<void> dismissPendingOrder(DismissPendingOrderArgs args) {
  // The id goes into the path unescaped, so this check has to come before the call is built.
  if (!isDismissableOrderId(args.orderId)) co_return;
  ServiceCall call{.name = "dismiss pending order",
                   .path = "/orders/" + args.orderId + "/dismiss",
                   .method = "POST",
                   .accountScope = std::move(args.accountScope),
                   .isCurrent = std::move(args.isCurrent)};
  log::debug("CHECKOUT", "📝 [API] dismiss pending order " + args.orderId);
  // Only the scope and the test were moved out of args; the order id stays for the log line below.
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend(std::move(call));
  const DataOrFailure<toolkit::http::Response> sent = co_await sending;
  log::debug("CHECKOUT", std::string(sent.isSuccess() ? "✅" : "❌") + " [API] dismiss pending order " + args.orderId);
}

}  // namespace korvel::app
