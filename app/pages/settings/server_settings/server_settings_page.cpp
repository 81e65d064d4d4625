/*
 * Prepares the settings page's props and pushes the page on a navigator; openInChangeIpMode goes
 * through propsFor and open like an ordinary opening and only adds its flag.
 */
#include "app/pages/settings/server_settings/server_settings_page.h"

#include <utility>

#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

ServerSettingsPageProps ServerSettingsPage::propsFor(ActiveServicePtr service, std::optional<AccountRequestScope> scope,
                                                     std::function<std::optional<bool>()> isCurrent) {
  ServerSettingsPageProps props;
  props.service = std::move(service);
  props.accountScope = std::move(scope);
  props.isCurrent = std::move(isCurrent);
  // These four values repeat the defaults in ServerSettingsPageProps, so a change has to be made
  // in both places. 120 attempts at 3 s bound the redeploy wait to about 360 s.
  props.redeployPollAttempts = 120;
  props.redeployPollInterval = std::chrono::seconds(3);
  props.restartPollInterval = std::chrono::seconds(3);
  props.restartTimeout = std::chrono::seconds(420);
  return props;
}

toolkit::async::Future<std::any> ServerSettingsPage::open(toolkit::ui::NavigatorState& navigator,
                                                          ServerSettingsPageProps props) {
  return navigator.push(MyNavigator::rightRoute(kRouteName, create(std::move(props))));
}

toolkit::async::Future<void> ServerSettingsPage::openInChangeIpMode(toolkit::ui::NavigatorState& navigator,
                                                                  ActiveServicePtr service) {
  ServerSettingsPageProps props = propsFor(std::move(service));
  props.changeIpBlocked = true;
  toolkit::async::Future<std::any> closed = open(navigator, std::move(props));
  // Drops the page's result, so the caller learns only that the page has closed.
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
