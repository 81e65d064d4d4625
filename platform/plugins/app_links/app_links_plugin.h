#pragma once

// Registers the app-links plugin: AppLinks from the engine's plugin registry.

#include <string>
#include <vector>

#include "platform/plugins/app_links/linux_app_links.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kAppLinksPluginName = "app_links";

void registerAppLinksPlugin(toolkit::engine::PluginRegistrar& registrar, const std::vector<std::string>& launchArguments);

}  // namespace korvel::plugins
