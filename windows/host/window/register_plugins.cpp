#include "windows/host/window/register_plugins.h"

#include "platform/plugins/alert_dialogs/alert_dialogs_plugin.h"
#include "platform/plugins/app_links/app_links_plugin.h"
#include "platform/plugins/audio_recording/audio_recording_plugin.h"
#include "platform/plugins/push_core/push_core_plugin.h"
#include "platform/plugins/screen/screen_plugin.h"
#include "platform/plugins/secure_storage/secure_storage_plugin.h"
#include "platform/plugins/sharing/sharing_plugin.h"
#include "platform/plugins/time_zone/time_zone_plugin.h"
#include "platform/plugins/tray/tray_plugin.h"
#include "platform/plugins/url_launcher/url_launcher_plugin.h"
#include "platform/plugins/window_manager/window_manager_plugin.h"
#include "platform/plugins/wireguard/wireguard_plugin.h"
// The engine's headers come after the plugins': they bring Qt, whose keyword macros
// ("emit") would otherwise rewrite the plugins' own members.
#include "platform/toolkit/engine/engine.h"
#include "platform/toolkit/engine/plugin_registry.h"

namespace korvel::runner {

void RegisterPlugins(toolkit::engine::Engine& engine, const std::vector<std::string>& launchArguments,
                     const plugins::LinuxSecureStorageSettings& secureStorage) {
  auto& registry = engine.plugins();
  plugins::registerAppLinksPlugin(registry.registrarForPlugin(plugins::kAppLinksPluginName), launchArguments);
  plugins::registerPushCorePlugin(registry.registrarForPlugin(plugins::kPushCorePluginName));
  plugins::registerAlertDialogsPlugin(registry.registrarForPlugin(plugins::kAlertDialogsPluginName));
  plugins::registerSecureStoragePlugin(registry.registrarForPlugin(plugins::kSecureStoragePluginName), secureStorage);
  plugins::registerLocalTimeZonePlugin(registry.registrarForPlugin(plugins::kLocalTimeZonePluginName));
  plugins::registerAudioRecordingPlugin(registry.registrarForPlugin(plugins::kAudioRecordingPluginName));
  plugins::registerScreenInformationPlugin(registry.registrarForPlugin(plugins::kScreenInformationPluginName));
  plugins::registerSharingPlugin(registry.registrarForPlugin(plugins::kSharingPluginName));
  plugins::registerTrayPlugin(registry.registrarForPlugin(plugins::kTrayPluginName));
  plugins::registerUrlLauncherPlugin(registry.registrarForPlugin(plugins::kUrlLauncherPluginName));
  plugins::registerWindowManagerPlugin(registry.registrarForPlugin(plugins::kWindowManagerPluginName));
  plugins::registerWireguardPlugin(registry.registrarForPlugin(plugins::kWireguardPluginName));
}

}  // namespace korvel::runner
