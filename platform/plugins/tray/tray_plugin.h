#pragma once

// Registers the tray icon and menu plugin: TrayIcon from the engine's plugin registry. Where
// a status-notifier watcher runs on the session bus at registration, the icon is the
// desktop's status-notifier item (status_notifier_tray_icon.h); otherwise SimTrayIcon keeps
// the icon, tooltip and menu in memory.

#include "platform/plugins/tray/sim_tray_icon.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kTrayPluginName = "tray";

void registerTrayPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
