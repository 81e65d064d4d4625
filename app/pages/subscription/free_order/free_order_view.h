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
// Followed by the country code / the city id of the choice.
inline constexpr const char* kFreeDirectOptionPrefix = "free-order-direct-option:";
inline constexpr const char* kFreeExitOptionPrefix = "free-order-exit-option:";

std::vector<toolkit::ui::WidgetPtr> buildFreeOrderContent(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
toolkit::ui::WidgetPtr buildFreeActionBar(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// The tariff tabs ("shared-vpn-offer") while the shared tariff is selected or may be, or the
// free tariff is offered or selected; null otherwise.
toolkit::ui::WidgetPtr buildSharedVpnOffer(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// The name of a country by its two-letter code in the page's language; the code itself when
// it names no country.
std::string freeCountryName(const std::string& code);

}  // namespace korvel::app
