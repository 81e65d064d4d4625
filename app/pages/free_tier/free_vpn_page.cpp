/*
 * Draws the page by handing its title key to the link landing body.
 */
#include "app/pages/free_tier/free_vpn_page.h"

#include "app/pages/link_landing/link_landing_body.h"

namespace korvel::app {

toolkit::ui::WidgetPtr FreeVpnPage::build(toolkit::ui::BuildContext& context) const {
  return linkLandingBody(context, kTitleKey, std::string());
}

}  // namespace korvel::app
