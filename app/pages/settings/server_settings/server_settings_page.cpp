#include "app/pages/settings/server_settings/server_settings_page.h"

#include "app/pages/link_landing/link_landing_body.h"

namespace korvel::app {

toolkit::ui::WidgetPtr ServerSettingsPage::build(toolkit::ui::BuildContext& context) const {
  return linkLandingBody(context, "server_settings_title", props.service ? props.service->id() : std::string());
}

}  // namespace korvel::app
