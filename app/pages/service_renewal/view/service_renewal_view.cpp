/*
 * Picks the layout on each build from the `fullPage` property and hands the state and build
 * context to that builder.
 */
#include "app/pages/service_renewal/view/service_renewal_view.h"

#include "app/pages/service_renewal/view/renewal_view_parts.h"

namespace korvel::app {

toolkit::ui::WidgetPtr buildServiceRenewalView(ServiceRenewalState& page, toolkit::ui::BuildContext& context) {
  return page.props().fullPage ? renewal_view::buildPage(page, context) : renewal_view::buildSheet(page, context);
}

}  // namespace korvel::app
