#pragma once

// What an order of the subscription page is for, as the slot rules and the web checkout read
// it: a paired entry for an exit, or the page's pending payment paid again.
//
//   if (entryOrder(page)) ... the entry page, no quantity block ...
//   if (paysPendingInvoice(page)) ... payPendingOrder instead of a new order ...

#include <optional>

#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

// The page's exitServiceId, else the pending payment's exit service id, else none.
std::optional<int> entryForExit(const SubscriptionPageState& page);
// The page buys a paired entry for an exit.
bool entryOrder(const SubscriptionPageState& page);

// True only when the page has a pending payment with kitUnchanged; its tier is "shared"
// exactly when the shared tariff is selected; a payment that names no exit was one-time, the
// form is one-time and no promo quote is valid; and the selected web plan's months equal the
// payment's term.
bool paysPendingInvoice(const SubscriptionPageState& page);

}  // namespace korvel::app
