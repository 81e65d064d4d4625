#pragma once

// What the renewal page shows for its state: the full page (top bar, the service card, the
// automatic renewal offer, the subscribe section or the one-time checkout, the notes, and the
// checkout bar at the bottom) or, without `fullPage`, the column of the notification sheet.
// The content is computed afresh from the state at every rebuild; the view writes the state
// only from its controls and in two selections made while building (a one-time method that
// is not offered becomes the first offered one, likewise the subscription method).
//
//   WidgetPtr ServiceRenewalState::build(BuildContext& context) {
//     return buildServiceRenewalView(*this, context);
//   }

#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr buildServiceRenewalView(ServiceRenewalState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app
