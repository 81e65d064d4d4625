#pragma once

// Orders that turn a free seat of one of the account's subscriptions into a new service at
// the selected location, without paying: the personal slot the new-order flow offers, and the
// shared slot of the page's shared-slot mode. Both close the page with true after a
// successful order.
//
//   toolkit::async::Task<bool> offering = offerFreeSlotOrder(page, package, seats);
//   if (co_await offering) co_return;   // ordered; the page is closing

#include <optional>

#include "app/models/vpn_package_model.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/services/checkout/subscription_slots.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Asks whether to use one of the free personal seats and orders it; true when a service was
// ordered (the page has then been closed with true).
toolkit::async::Task<bool> offerFreeSlotOrder(ChangeLocationState& page, VpnPackage package, SubscriptionSlots seats);

// The price a personal slot order names: the first one-month price, else the first price;
// none without prices.
std::optional<Pricing> defaultPricingForSlotOrder(const VpnPackage& package);

// The shared-slot order for `package`: a seat of a shared subscription (with the page's
// addSharedSlot argument: the subscription page on its shared tab instead).
toolkit::async::Task<void> orderSharedSlot(ChangeLocationState& page, VpnPackage package, CurrencyTest isCurrent);

// The price a shared slot order names: among the prices whose shared quote is available, the
// first one-month price, else the first; none when no price has an available quote.
std::optional<Pricing> sharedPricingForSlotOrder(const VpnPackage& package);

}  // namespace korvel::app
