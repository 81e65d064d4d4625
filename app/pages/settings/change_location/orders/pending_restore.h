#pragma once

// A pending (created, unpaid) order reopened on the change-location page: its locations,
// route settings and home-direct choice are restored into the page once the catalogue has
// loaded, the next order replaces its invoice, and its summary goes to the subscription
// page's pending-order card.
//
//   toolkit::async::Task<void> restoring = restorePendingOrder(page, *props.pendingOrder, loadTest);
//   co_await restoring;
//   std::optional<PendingOrderSummary> summary = pendingOrderSummary(page);

#include <optional>

#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/pending_order_summary.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Restores the order's kit: one location selects it; several become the route of picks with
// the split's home-direct flag, owned entry and custom exits. "pending_order_location_gone"
// on the page when the catalogue no longer has the main location. Fails when the owned
// services are needed and cannot be read.
toolkit::async::Task<void> restorePendingOrder(ChangeLocationState& page, PendingOrder order, CurrencyTest loadTest);

// The summary of the page's restored pending order for the kit chosen now (its split lines
// only while the kit is unchanged); none without a restored pending order.
std::optional<PendingOrderSummary> pendingOrderSummary(const ChangeLocationState& page);

}  // namespace korvel::app
