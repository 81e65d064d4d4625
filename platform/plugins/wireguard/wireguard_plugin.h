#pragma once

// Registers the WireGuard tunnel plugin: WireguardTunnel from the engine's plugin registry.

#include "platform/plugins/wireguard/sim_wireguard_tunnel.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kWireguardPluginName = "wireguard";

void registerWireguardPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
