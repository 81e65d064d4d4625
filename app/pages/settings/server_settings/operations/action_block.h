#pragma once

// The action block of the server settings page, for a service the user manages: in order
// change location, change IP with its wait line, the restart controls, quick redeploy and
// reinstall (the last three when not shared), and the delete-VPN section (when not an
// outside server and the service has an id). The restart controls come from restart/, which
// builds on this folder, so the view hands them in:
//
//   children.push_back(actionBlock(page, restartVpnControls(page)));

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

toolkit::ui::WidgetPtr actionBlock(ServerSettingsState& page, toolkit::ui::WidgetPtr restartControls);

}  // namespace korvel::app
