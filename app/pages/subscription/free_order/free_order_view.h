#pragma once

// The free tariff's part of the subscription page: its content (facts, domestic country,
// route, upsell, comparison) and its action bar (connect, the problem card).
//
//   for (WidgetPtr part : buildFreeOrderContent(page, context)) column.add(part);
//   WidgetPtr bar = buildFreeActionBar(page, context);

#include <string>
#include <vector>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr const char* kFreeOrderSubmitKey = "free-order-submit";
inline constexpr const char* kFreeOrderErrorKey = "free-order-error";
inline constexpr const char* kFreeOrderDirectCardKey = "free-order-direct-card";
inline constexpr const char* kFreeOrderRouteCardKey = "free-order-route-card";
// The home-country selector of the direct card.
inline constexpr const char* kFreeOrderDirectSelectorKey = "free-order-direct-country";
// The exit selector's key: this prefix, the route's city ids joined by ",", ":" and the home
// country code, so that a changed route or home country makes a new selector.
inline constexpr const char* kFreeOrderExitSelectorPrefix = "free-order-exit:";

std::vector<toolkit::ui::WidgetPtr> buildFreeOrderContent(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
toolkit::ui::WidgetPtr buildFreeActionBar(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// The tariff tabs ("shared-vpn-offer") while the shared tariff is selected or may be, or the
// free tariff is offered or selected; null otherwise.
toolkit::ui::WidgetPtr buildSharedVpnOffer(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// The exit selector's key for the page's route and home country.
std::string freeOrderExitSelectorKey(const SubscriptionPageState& page);
// The name of a country by its two-letter code in the page's language; the code itself when
// it names no country.
std::string freeCountryName(const std::string& code);

}  // namespace korvel::app
