#pragma once

// The slot and seat pieces of the subscription page's form, each a widget or null when it is
// not shown: the one-time quantity block, the free-slot card, the purchase location banner
// and the referral switch. B's checkout view and A's frame place them.
//
//   for (WidgetPtr part : buildOneTimeQuantityBlock(page, context, true, total)) column.add(part);
//   if (WidgetPtr card = buildFreeSlotOffer(page, context)) column.add(card);

#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Stepper ("web-one-time-quantity"), total line ("web-one-time-total"), where-note and the
// place list; the store form's keys begin with "store-". `totalText` none: the quantity is
// unavailable.
std::vector<toolkit::ui::WidgetPtr> buildOneTimeQuantityBlock(SubscriptionPageState& page,
                                                              toolkit::ui::BuildContext& context, bool web,
                                                              const std::optional<std::string>& totalText);
// "free-slot-offer" / "shared-free-slot-offer".
toolkit::ui::WidgetPtr buildFreeSlotOffer(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// The purchase route banner while the route banner is shown.
toolkit::ui::WidgetPtr buildOrdinaryPurchaseLocation(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// The referral switch while the order is eligible.
toolkit::ui::WidgetPtr buildReferralSwitch(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
