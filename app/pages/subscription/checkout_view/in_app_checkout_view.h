#pragma once

// The in-app checkout view: the subscription page's main screen on the web route (key
// "in-app-checkout"). Top to bottom: the heading, the test-drive, location, pending-order,
// free-slot and trial cards, the tariff tabs, then (personal and shared tariffs) the payment
// mode, the recurring-management button, the crypto-only note, one plan button per web plan,
// the one-time or subscription quantity with its total, the payment methods with the referral
// switch, and the promo field; the free tariff shows the free order instead, and a page
// without a chosen location the choose-location hint. The web action bar (or the free one)
// sits below the scrolling part. The view keeps no state of its own: every handler changes the
// page state in one rebuild.
//
//   if (*page._webRoute && !webPlans(page).empty()) return buildInAppCheckoutView(page, context);

#include <string>

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

inline constexpr const char* kInAppCheckoutKey = "in-app-checkout";

toolkit::ui::WidgetPtr buildInAppCheckoutView(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
