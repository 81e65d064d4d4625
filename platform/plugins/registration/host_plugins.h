#pragma once

// The twelve plugins in the order the host registers them, and one call that registers them
// all in that order (each through the registrar of its own name).
//
//   registerHostPlugins(engine.plugins(), {.launchArguments = arguments});
//   registry.registrationOrder() == kHostPluginOrder

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/plugins/secure_storage/linux_secure_storage.h"
#include "platform/plugins/url_launcher/linux_url_launcher.h"
#include "platform/plugins/url_launcher/process_spawner.h"
#include "platform/toolkit/engine/plugin_registry.h"

namespace korvel::plugins {

inline constexpr std::array<std::string_view, 12> kHostPluginOrder = {
    "app_links",       // 1  incoming deep links; forwarding to the running instance
    "push_core",       // 2  the push service's app
    "alert_dialogs",   // 3  platform alert dialogs
    "secure_storage",  // 4
    "time_zone",       // 5  the local time zone
    "audio_recording", // 6
    "screen",          // 7  screen information
    "sharing",         // 8
    "tray",            // 9  tray icon and menu
    "url_launcher",    // 10
    "window_manager",  // 11
    "wireguard",       // 12 the WireGuard tunnel
};

struct HostPluginSettings {
  // The launch arguments: the app-links plugin takes the start's link from them.
  std::vector<std::string> launchArguments;
  // The folder empty: defaultSecureStorageFolder().
  LinuxSecureStorageSettings secureStorage;
  LinuxUrlLauncherSettings urlLauncher;
  // Null: fork and exec.
  std::shared_ptr<ProcessSpawner> spawner;
};

void registerHostPlugins(toolkit::engine::PluginRegistry& registry, const HostPluginSettings& settings);

}  // namespace korvel::plugins
