#pragma once

// The new-order flow of the change-location page: what the main button does when the page
// orders a new service (no `service` argument). It decides whether the selected location is
// taken from a free personal slot, a free shared slot, as the active route of picks, or bought
// on the subscription page, and opens that page with everything the change-location page
// knows about the order.
//
//   toolkit::async::Task<void> ordering = onSelectForNewOrder(page, /*quantity=*/1);
//   co_await ordering;
//
// Each flow takes the page's action token and goes on after a wait only while
// page.currentForAction(token) holds; a newer action makes it stop without touching the page.
// After a successful order the page closes with true.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/pages/settings/change_location/state/route_leg.h"
#include "app/pages/subscription/subscription_page.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The most seats one subscription may hold; orders never ask for more.
inline constexpr int kMaxSubscriptionSeats = 20;

// Runs the flow for the selected location; `quantity` is the number of seats bought when the
// flow ends on the subscription page (capped at kMaxSubscriptionSeats).
toolkit::async::Task<void> onSelectForNewOrder(ChangeLocationState& page, int quantity = 1);

struct OpenSubscriptionArgs {
  bool initialFreeTab = false;
  std::optional<bool> initialHomeDirect;
  bool initialSharedTab = false;
  std::optional<int> initialUpgradeFromQuantity;
  // The further locations of the order (city id and catalogue country id).
  std::vector<SubscriptionLocation> locations;
  // Sends the home-direct choice before a purchase; true lets the purchase go on.
  std::function<toolkit::async::Future<bool>(bool homeDirect)> onHomeDirectCommit;
  int quantity = 1;
  std::optional<std::string> selectedLocationLabel;
  std::optional<std::vector<RouteLeg>> selectedRoute;
  // The subscription page opens without a chosen location (the free tab); the order names
  // this one.
  std::optional<LocationPair> unchosen;
};

// Opens the subscription page for `package` under the running action and handles its
// answer: a Russia-closed alternative it reported becomes the selection (and the flow runs
// again once), a placed order marks the selection taken in the order plan, issues the other
// planned locations from free slots and closes the page with true.
toolkit::async::Task<void> openSubscriptionPage(ChangeLocationState& page, VpnPackage package,
                                                OpenSubscriptionArgs args = {});

// The page's confirmation dialog: confirm button keyed "confirm-dialog-yes", a cancel
// button unless `showCancel` is false. True when confirmed, false when cancelled, none when
// dismissed (or the page is gone); callers treat anything but true as no.
toolkit::async::Future<std::optional<bool>> confirmDialog(ChangeLocationState& page, std::string body,
                                                          std::string confirmLabel, std::string title,
                                                          bool showCancel = true);

// Removes the selected location from the order plan while the running action is current.
toolkit::async::Task<void> markPlannedTaken(ChangeLocationState& page);

}  // namespace korvel::app
