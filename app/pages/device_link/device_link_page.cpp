#include "app/pages/device_link/device_link_page.h"

#include "app/pages/link_landing/link_landing_body.h"

namespace korvel::app {

toolkit::ui::WidgetPtr DeviceLinkPage::build(toolkit::ui::BuildContext& context) const {
  return linkLandingBody(context, kTitleKey, props.code);
}

}  // namespace korvel::app
