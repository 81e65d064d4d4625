#pragma once

// The cards over the plans of both checkout views (the in-app one and the store's) while a
// location is chosen, each only when it shows: the test drive's checkout card, the purchase
// location, the pending order and the free slot.
//
//   if (!page._freeTariff && !props.locationUnchosen) addPurchaseTopCards(children, page, context);

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

void addPurchaseTopCards(toolkit::ui::WidgetList& children, SubscriptionPageState& page,
                         toolkit::ui::BuildContext& context);

}  // namespace korvel::app
