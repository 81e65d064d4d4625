#include "app/pages/settings/server_settings/server_settings_page.h"

#include "app/pages/link_landing/link_landing_body.h"
#include "app/pages/settings/server_settings/change_ip_prompt.h"
#include "app/pages/settings/server_settings/change_location_row.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::app {

toolkit::ui::WidgetPtr ServerSettingsPage::build(toolkit::ui::BuildContext& context) const {
  toolkit::ui::WidgetPtr body =
      linkLandingBody(context, "server_settings_title", props.service ? props.service->id() : std::string());
  if (props.service && !props.service->isGuest()) {
    body = toolkit::ui::Stack::create(
        {.children = {std::move(body),
                      toolkit::ui::Positioned::create(
                          {.left = 24, .right = 24, .bottom = 32,
                           .child = ChangeLocationRow::create({.service = props.service, .fetchedScope = props.fetchedScope})})}});
  }
  if (!props.changeIpMode || !props.service || props.service->isShared()) return body;
  return ChangeIpPrompt::create({.serviceId = props.service->id(), .child = std::move(body)});
}

toolkit::async::Future<void> ServerSettingsPage::openInChangeIpMode(toolkit::ui::NavigatorState& navigator,
                                                                  ActiveServicePtr service) {
  toolkit::async::Future<std::any> closed = navigator.push(
      MyNavigator::rightRoute(kRouteName, create({.service = std::move(service), .changeIpMode = true})));
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
