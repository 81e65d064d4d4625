#include "app/pages/share/accept_share_page.h"

#include "app/pages/link_landing/link_landing_body.h"

namespace korvel::app {

toolkit::ui::WidgetPtr AcceptSharePage::build(toolkit::ui::BuildContext& context) const {
  return linkLandingBody(context, kTitleKey, props.token);
}

}  // namespace korvel::app
