#pragma once

// Registers the platform alert dialogs plugin: AlertDialogs from the engine's registry.

#include "platform/plugins/alert_dialogs/sim_alert_dialogs.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kAlertDialogsPluginName = "alert_dialogs";

void registerAlertDialogsPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
