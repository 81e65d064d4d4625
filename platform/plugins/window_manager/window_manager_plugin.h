#pragma once

// Registers the window manager plugin: WindowManager from the engine's plugin registry.

#include "platform/plugins/window_manager/sim_window_manager.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kWindowManagerPluginName = "window_manager";

void registerWindowManagerPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
