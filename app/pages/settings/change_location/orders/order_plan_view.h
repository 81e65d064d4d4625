#pragma once

// The order plan beside the location picker while the page holds a route of picks: the
// card of picks and the picker side by side on wide, short windows (at least 800 wide and
// under 700 high), one above the other in one scroll view otherwise.
//
//   WidgetPtr body = withPlan(page, constraints, picker);   // the picker alone without a route

#include "app/pages/settings/change_location/orders/order_plan_card.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// A route plan is active: a plan and at least one pick.
bool planning(const ChangeLocationState& page);
// The picker unchanged without an active route plan, else planBody.
toolkit::ui::WidgetPtr withPlan(ChangeLocationState& page, const toolkit::ui::BoxConstraints& constraints,
                                toolkit::ui::WidgetPtr picker);
// The card and the picker in the layout the constraints call for.
toolkit::ui::WidgetPtr planBody(ChangeLocationState& page, const toolkit::ui::BoxConstraints& constraints,
                                toolkit::ui::WidgetPtr picker);
// The card for the page's picks, wired to the page.
toolkit::ui::WidgetPtr planCard(ChangeLocationState& page);
// The least height of the picker in the stacked layout: 270 times the text scale (1 to 2),
// plus 130.
double planPickerMin(toolkit::ui::BuildContext& context);
// Removes a pick (userChose set); the selection follows the highlighted pick while picks
// remain, and the route plan ends with the last one.
void removePick(ChangeLocationState& page, int index);

}  // namespace korvel::app
