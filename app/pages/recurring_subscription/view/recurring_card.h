#pragma once

// The card of one recurring subscription: header (title, number, tier badge, payment method),
// plan and total lines, status line, pending quantity, usage (services with their open and
// cancel controls, free or shared slots), the confirmation note, the quantity selector of a
// pending order and the row of actions (a loading indicator while the card is busy).
// Element key "recurring-card-" + managedBy + "-" + id.

#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::recurring_page {

toolkit::ui::WidgetPtr _card(RecurringSubscriptionPageState& page, toolkit::ui::BuildContext& context,
                             const RecurringSubscription& s);

// The shared-slot panel of a shared, running subscription.
toolkit::ui::WidgetPtr _sharedSlotsRow(RecurringSubscriptionPageState& page, toolkit::ui::BuildContext& context,
                                       const RecurringSubscription& s, bool busy);

}  // namespace korvel::app::recurring_page
