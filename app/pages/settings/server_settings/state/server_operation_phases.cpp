/*
 * Maps a restart status to the key of the text that the settings page shows for it.
 */
#include "app/pages/settings/server_settings/state/server_operation_phases.h"

namespace korvel::app {

const char* restartUiTextKey(RestartUi status) {
  // Without a default case, a compiler that warns about unhandled enumerators can point out a
  // newly added status.
  switch (status) {
    case RestartUi::running:
      return "restart_vpn_in_progress";
    case RestartUi::slow:
      return "restart_vpn_slow";
    case RestartUi::done:
      return "restart_vpn_done";
    case RestartUi::failed:
      return "restart_vpn_failed";
    case RestartUi::rebootFailed:
      return "restart_vpn_reboot_failed";
    case RestartUi::tooSoon:
      return "restart_vpn_too_soon";
    case RestartUi::otherOperation:
      return "restart_vpn_other_operation";
    case RestartUi::notReady:
      return "restart_vpn_not_ready";
    case RestartUi::unavailable:
      return "restart_vpn_unavailable";
    case RestartUi::unreachable:
      return "restart_vpn_unreachable";
  }
  // Reached only by a value that is none of the cases above.
  return "restart_vpn_failed";
}

}  // namespace korvel::app
