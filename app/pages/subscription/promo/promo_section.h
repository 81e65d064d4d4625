#pragma once

// The page's promo controls: the promo field with its callbacks wired to the page's promo
// state, and the pay-without-promo button that the web action bar and the trial checkout show
// under a promo failure message.
//
//   children.push_back(buildPromoSection(page, context));       // under the payment methods
//   if (page._promoFailureShown) children.push_back(buildPayWithoutPromoButton(page, context));

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

// With a selected plan: the promo field ("promo-field") when the cart may carry a code, else
// the note "promo_multi_location_unavailable" ("promo-multi-location-note") when several
// locations are bought; nothing otherwise. What follows the field (the promo-or-trial choice,
// the unsupported-cart note) is the checkout view's.
toolkit::ui::WidgetPtr buildPromoSection(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// "checkout_pay_without_promo", key "promo-requote-pay-without"; disabled while busy.
toolkit::ui::WidgetPtr buildPayWithoutPromoButton(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
