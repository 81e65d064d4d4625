#pragma once

// The two ways a notice (or the purchase entry) reopens an unfinished checkout on the
// change-location page, which then opens the purchase screen:
//
//   co_await openPendingOrder(context, order);                  // route "Pending order form"
//   co_await openPendingCheckout(context, resolvedCheckout);    // "Pending order trial" or
//                                                               // "Pending order checkout"
//
// openPendingOrder restores an unpaid order (its locations, split and invoice, which the new
// order replaces) for the account scope given, or captured now. It pushes nothing unless the
// screen is still shown, the scope is current for its session and the caller's test does not
// say false; the page gets a test that holds while all three still do.
//
// openPendingCheckout takes the resolved checkout given, or resolves one; a free-trial
// checkout opens the page with the trial offer when one can be loaded, anything else the
// plain new-order form. Both complete when the pushed page closed or nothing was pushed.

#include <optional>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/notifications/checkout/resolved_checkout.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

inline constexpr const char* kPendingOrderFormRoute = "Pending order form";
inline constexpr const char* kPendingOrderTrialRoute = "Pending order trial";
inline constexpr const char* kPendingOrderCheckoutRoute = "Pending order checkout";

toolkit::async::Future<void> openPendingOrder(toolkit::ui::BuildContext& context, PendingOrder order,
                                              std::optional<AccountRequestScope> accountScope = std::nullopt,
                                              CurrencyTest isCurrent = {});

toolkit::async::Future<void> openPendingCheckout(toolkit::ui::BuildContext& context,
                                                 std::optional<ResolvedCheckout> resolved = std::nullopt);

}  // namespace korvel::app
