#include "app/pages/settings/server_settings/operations/change_location.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

toolkit::async::Task<void> openChangeLocation(ServerSettingsState& page) {
  if (!page.canChangeLocation() || !page.mounted()) co_return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  // The page's own scope while it still holds; else the change-location page captures one.
  std::optional<AccountRequestScope> scope = page.redeployScope;
  if (scope && !scope->isCurrentNativeSession()) scope.reset();
  ui::WidgetPtr changeLocation = ChangeLocationPage::create({.service = page.servicePtr(), .accountScope = std::move(scope)});
  async::Future<std::optional<bool>> moved =
      MyNavigator::pushToRight<bool>(page.context(), kChangeLocationRouteName, std::move(changeLocation));
  const std::optional<bool> answer = co_await moved;
  if (answer == true && self->mounted()) self->close(std::any(std::string("location_changed")));
}

toolkit::ui::WidgetPtr changeLocationButton(ServerSettingsState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return serverActionButton({.key = "change-location-button",
                             .label = page.text("change_location"),
                             .asset = kLocationAsset,
                             .onPressed = [weak] {
                               if (auto shown = ServerSettingsState::mountedPage(weak)) openChangeLocation(*shown).ignore();
                             }});
}

}  // namespace korvel::app
