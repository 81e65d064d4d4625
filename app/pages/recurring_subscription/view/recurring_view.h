#pragma once

// The recurring subscriptions page as drawn from its state: the top bar with its back button
// and title, and a body that can always be pulled to refresh: only a loading indicator while
// loading; otherwise the message, the free-slot banner, the empty text, one card per
// subscription, the add-VPN card, the one-time plans, the outside-client card and (for the
// whole account) the button to the service history.

#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::recurring_page {

toolkit::ui::WidgetPtr buildRecurringSubscriptionView(RecurringSubscriptionPageState& page,
                                                      toolkit::ui::BuildContext& context);

}  // namespace korvel::app::recurring_page
