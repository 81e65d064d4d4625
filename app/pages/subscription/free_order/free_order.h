#pragma once

// The free order of the subscription page: the free tier's capabilities, locations and saved
// configuration, the domestic country whose sites stay direct and the free route (an exit,
// or an entry at home and an exit abroad), and submitting it, which saves the configuration,
// brings the free tunnel up through the connection controller and closes the page with true.
// No billing order is involved.
//
//   startFreeOrderLoads(page);                      // initState (catalogue too on the free tab)
//   co_await submitFreeOrder(page.self(), false);   // the free action bar's connect button
//   co_await enableCheckoutFreeNotificationsAndSubmit(page.self());   // notifications required

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_domestic_policy.h"
#include "app/models/free_tier/free_vpn_location.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// initState's free loads: the capabilities, and the free-order catalogue at once when the
// page opens on the free tariff.
void startFreeOrderLoads(SubscriptionPageState& page);
// The capabilities for the signed-in account; decides whether the free choice is offered.
toolkit::async::Task<void> loadFreeCapabilities(std::shared_ptr<SubscriptionPageState> page);
// Capabilities, locations and saved configuration, when not loaded yet; then the defaults.
toolkit::async::Task<void> ensureFreeOrderCatalogLoaded(std::shared_ptr<SubscriptionPageState> page);

// The capabilities' policy for a country code; none without capabilities.
std::optional<FreeDomesticPolicy> freePolicyForCode(const SubscriptionPageState& page, const std::string& code);
// The policies of the domestic-country selector (the selected one first when it is not listed).
std::vector<FreeDomesticPolicy> allFreeDomesticPolicies(const SubscriptionPageState& page);
// Available locations with a country code other than the selected policy's.
std::vector<FreeVpnLocation> freeExits(const SubscriptionPageState& page);
// Fills the domestic policy and the route when they are empty.
void applyFreeOrderDefaults(SubscriptionPageState& page);
// Reads a saved configuration ("domestic_country_code", "city_ids") into the policy and the
// route; a route whose ids are not all loaded locations, or not one or two, is ignored.
void applySavedFreeConfig(SubscriptionPageState& page, const json::Json& config);

// Sets the free problem: none clears it; else `text`, else the error's description.
void setFreeProblem(SubscriptionPageState& page, const std::optional<FreeVpnError>& error,
                    const std::optional<std::string>& text = std::nullopt);

// Saves the free configuration, connects and closes the page with true when connected; a
// failure becomes the free problem. Before an account's first free connect the pre-connect
// offer comes first (free_pre_offer.h).
toolkit::async::Task<void> submitFreeOrder(std::shared_ptr<SubscriptionPageState> page, bool takeover);

// The problem card's answer to "free_notifications_required": the notifications dialog; when
// the user turns them on there, the permission and push registration (failures ignored), the
// settings all on for free saved on this device and on the backend, then the order again.
// Nothing while the page is not current or a submit runs.
toolkit::async::Task<void> enableCheckoutFreeNotificationsAndSubmit(std::shared_ptr<SubscriptionPageState> page);

}  // namespace korvel::app
