#pragma once

// Registers the URL launcher plugin: UrlLauncher from the engine's plugin registry.

#include <memory>

#include "platform/plugins/url_launcher/linux_url_launcher.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kUrlLauncherPluginName = "url_launcher";

// LinuxUrlLauncher on `spawner` (fork and exec when null).
void registerUrlLauncherPlugin(toolkit::engine::PluginRegistrar& registrar, LinuxUrlLauncherSettings settings = {},
                               std::shared_ptr<ProcessSpawner> spawner = nullptr);

}  // namespace korvel::plugins
