#pragma once

// The trial's pieces of the subscription page: the inline trial card, the trial-on card, the
// promo-or-trial choice with its chips, the card that tells a promo replaces the trial, the
// over-limit quantity note and the trial checkout screen.
//
//   children.push_back(formTrialOn(page) ? buildTrialOnCard(page, context) : buildInlineTrialCard(page, context));
//   return buildTrialCheckout(page, context);    // the page's build while a trial offer is in play

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

// "purchase-trial-card" (full) or "purchase-trial-card-compact"; an empty box when not visible.
toolkit::ui::WidgetPtr buildInlineTrialCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// "purchase-trial-on".
toolkit::ui::WidgetPtr buildTrialOnCard(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// "trial-quantity-note" while the card is visible and over its limit; else an empty box.
toolkit::ui::WidgetPtr buildTrialQuantityNote(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// Under the promo field: the choice ("promo-trial-choice") when visible, else the
// promo-replaces-trial card ("promo-replaces-trial") with a quoted promo on a trial form, else
// an empty box.
toolkit::ui::WidgetPtr buildPromoTrialSection(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// "gateway-trial-checkout": the screen of a trial offer in play.
toolkit::ui::WidgetPtr buildTrialCheckout(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
