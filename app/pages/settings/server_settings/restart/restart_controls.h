#pragma once

// The restart button of the action block ("restart-vpn-button"; disabled while the page's
// restartBusy()) and the restart status line under it ("restart-vpn-status"), and the
// status's text and colour.
//
//   children.push_back(restartVpnControls(page));

#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

toolkit::ui::WidgetPtr restartVpnControls(ServerSettingsState& page);
// The translated line of the page's restart status; empty when there is none.
std::string restartStatusText(const ServerSettingsState& page);
toolkit::ui::Color restartStatusColor(const ServerSettingsState& page);

}  // namespace korvel::app
