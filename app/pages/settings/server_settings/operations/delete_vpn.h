#pragma once

// Removing the page's VPN from the account: a guest seat leaves its share, the account's
// own service cancels its subscription. On success a tunnel running on the service is
// stopped first, then the services are refreshed and the page closes with true; a failure
// shows above the delete button. The own service's dialog offers a change of location and
// the automatic fix instead (each closes the dialog with no and then acts).
//
//   confirmAndDeleteVpn(page).ignore();
//   children.push_back(deleteVpnSection(page));

#include <string>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

// Nothing while a delete runs.
toolkit::async::Task<void> confirmAndDeleteVpn(ServerSettingsState& page);

// The delete error (red) and the "delete-vpn-button" (a loading indicator while deleting);
// the label is Russian when the display language is.
toolkit::ui::WidgetPtr deleteVpnSection(ServerSettingsState& page);

// The wording of the delete dialog: Russian when `russian`, else English.
struct DeleteVpnWording {
  std::string title;
  std::string message;
  std::string confirm;
};
DeleteVpnWording deleteVpnWording(bool russian, const std::string& location, const std::string& serviceId);

}  // namespace korvel::app
