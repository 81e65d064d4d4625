#pragma once

// PendingCheckoutResolver: which unfinished checkout, if any, the app reminds about and
// offers to continue. The account's breadcrumb (CheckoutBreadcrumbStore) is weighed against
// the account's services and the backend's pending orders: a breadcrumb whose service now
// exists, or whose service no pending order names any more, is settled and cleared; else it
// is the checkout. Without a live breadcrumb the first pending order is.
//
//   std::optional<ResolvedCheckout> checkout = co_await PendingCheckoutResolver::resolve(services);
//
// The pending orders are waited for at most 6 s; a failure or time-out counts as "no list",
// which never clears a breadcrumb. Signed out, or once the account changed during a wait,
// the answer is none.

#include <memory>
#include <optional>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/notifications/checkout/checkout_breadcrumb.h"
#include "app/services/notifications/checkout/resolved_checkout.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PendingCheckoutResolver {
 public:
  static constexpr time::Duration kOrdersBound = std::chrono::seconds(6);

  // Default scope: a fresh capture.
  static toolkit::async::Future<std::optional<ResolvedCheckout>> resolve(
      ActiveServiceList services, std::optional<ReminderAccountScope> scope = std::nullopt);

  // The order that matches a service id: the first naming it, else the first; none for no
  // list or an empty one.
  static std::optional<PendingOrder> _matching(const std::optional<std::vector<PendingOrder>>& orders,
                                               const std::optional<std::string>& serviceId);
  // The breadcrumb's price, with its currency added to a bare number; else the matching
  // order's amount and currency.
  static std::optional<std::string> _price(const CheckoutBreadcrumb& breadcrumb, const std::optional<PendingOrder>& order);
};

}  // namespace korvel::app
