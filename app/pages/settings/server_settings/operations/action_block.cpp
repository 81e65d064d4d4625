#include "app/pages/settings/server_settings/operations/action_block.h"

#include <utility>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/change_ip.h"
#include "app/pages/settings/server_settings/operations/change_location.h"
#include "app/pages/settings/server_settings/operations/delete_vpn.h"
#include "app/pages/settings/server_settings/operations/redeploy.h"
#include "app/pages/settings/server_settings/operations/reinstall.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::ui::WidgetPtr actionBlock(ServerSettingsState& page, toolkit::ui::WidgetPtr restartControls) {
  ui::WidgetList children;
  if (page.canChangeLocation()) children.push_back(changeLocationButton(page));
  if (page.canChangeIp()) children.push_back(changeIpButton(page));
  if (!page.isShared()) {
    children.push_back(std::move(restartControls));
    if (page.canRedeploy()) children.push_back(quickRedeployButton(page));
    if (page.canReinstall()) children.push_back(reinstallButton(page));
  }
  if (!page.isExternal() && page.hasId()) children.push_back(deleteVpnSection(page));
  return serverActionColumn(std::move(children));
}

}  // namespace korvel::app
