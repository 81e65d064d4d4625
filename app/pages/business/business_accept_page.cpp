#include "app/pages/business/business_accept_page.h"

#include "app/pages/link_landing/link_landing_body.h"

namespace korvel::app {

toolkit::ui::WidgetPtr BusinessAcceptPage::build(toolkit::ui::BuildContext& context) const {
  return linkLandingBody(context, kTitleKey, props.token);
}

}  // namespace korvel::app
