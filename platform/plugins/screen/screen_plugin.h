#pragma once

// Registers the screen information plugin: ScreenInformation from the engine's registry.

#include "platform/plugins/screen/qt_screen_information.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kScreenInformationPluginName = "screen";

void registerScreenInformationPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
