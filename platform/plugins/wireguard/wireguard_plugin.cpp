#include "platform/plugins/wireguard/wireguard_plugin.h"

namespace korvel::plugins {

void registerWireguardPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<WireguardTunnel>(std::make_shared<SimWireguardTunnel>(registrar.executor()));
}

}  // namespace korvel::plugins
