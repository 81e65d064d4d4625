#include "app/pages/external_server/external_server_import_page.h"

#include "app/pages/link_landing/link_landing_body.h"

namespace korvel::app {

toolkit::ui::WidgetPtr ExternalServerImportPage::build(toolkit::ui::BuildContext& context) const {
  return linkLandingBody(context, kTitleKey, props.link);
}

}  // namespace korvel::app
