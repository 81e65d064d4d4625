#pragma once

// The device actions as the panel runs them (a press on a card): each goes through
// ZelController::actLocal with a perform that acts on the tunnel only through the VPN
// connection controller and the home screen's hook, and answers success only after the
// tunnel was confirmed in the wanted state while the press still owns the action.
//
//   bool done = co_await runZelVpnAction(zel, action, panelMounted);   // connect, disconnect
//   bool switched = co_await runZelProtocolAction(zel, action, panelMounted);
//   if (done && narrowWindow) closePanel();                             // the panel's part
//
// The origin test passes while the panel is there (`panelPresent`), the account scope of
// the press is current and the controller's generation is unchanged; a protocol switch
// also needs a signed-in user.

#include <functional>

#include "app/features/assistant/zel_controller.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// "app_vpn_connect" or "app_vpn_disconnect"; failures show "zel_vpn_action_failed".
toolkit::async::Task<bool> runZelVpnAction(ZelController& controller, ZelActionPtr action,
                                           std::function<bool()> panelPresent);
// "app_set_protocol"; failures show the key of the protocol outcome.
toolkit::async::Task<bool> runZelProtocolAction(ZelController& controller, ZelActionPtr action,
                                                std::function<bool()> panelPresent);

}  // namespace korvel::app
