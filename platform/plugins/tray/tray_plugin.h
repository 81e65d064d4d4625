#pragma once

// Registers the tray icon and menu plugin: TrayIcon from the engine's plugin registry.

#include "platform/plugins/tray/sim_tray_icon.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kTrayPluginName = "tray";

void registerTrayPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
