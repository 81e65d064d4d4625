#include "app/services/platform_hints/vpn_permission_settings.h"

#include "app/services/site/korvel_outbound_links.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<bool> openTask() {
  for (const std::string& address : vpnPermissionSettingsAddresses()) {
    bool opened = false;
    try {
      const toolkit::async::Future<bool> launched = launchUrl(address, LaunchMode::platformDefault);
      opened = co_await launched;
    } catch (...) {
      log::debug("VPN", "VPN settings " + address + " did not open: " +
                            toolkit::async::describe(std::current_exception()));
    }
    if (opened) co_return true;
  }
  co_return false;
}

}  // namespace

const std::vector<std::string>& vpnPermissionSettingsAddresses() {
  static const std::vector<std::string> addresses = {"ms-settings:network-vpn"};
  return addresses;
}

toolkit::async::Future<bool> openVpnPermissionSettings() { return openTask().future(); }

}  // namespace korvel::app
