/*
 * Registers the host's plugins one after another in a single registry, handing each the part of
 * the settings it needs. The sequence of calls is the registration order, so it has to stay equal
 * to kHostPluginOrder.
 */
#include "platform/plugins/registration/host_plugins.h"

#include <string>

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

namespace korvel::plugins {

void registerHostPlugins(toolkit::engine::PluginRegistry& registry, const HostPluginSettings& settings) {
  // Looking the registrar up by name ties what a plugin publishes to that name. The written return
  // type keeps it a reference; a deduced one would drop the reference and return by value.
  auto registrar = [&](const char* name) -> toolkit::engine::PluginRegistrar& {
    return registry.registrarForPlugin(name);
  };
  // A plugin added or moved here needs the same change in kHostPluginOrder, including the array's
  // size, since the two are compared entry by entry in the tests.
  registerAppLinksPlugin(registrar(kAppLinksPluginName), settings.launchArguments);
  registerPushCorePlugin(registrar(kPushCorePluginName));
  registerAlertDialogsPlugin(registrar(kAlertDialogsPluginName));
  registerSecureStoragePlugin(registrar(kSecureStoragePluginName), settings.secureStorage);
  registerLocalTimeZonePlugin(registrar(kLocalTimeZonePluginName));
  registerAudioRecordingPlugin(registrar(kAudioRecordingPluginName));
  registerScreenInformationPlugin(registrar(kScreenInformationPluginName));
  registerSharingPlugin(registrar(kSharingPluginName));
  registerTrayPlugin(registrar(kTrayPluginName));
  registerUrlLauncherPlugin(registrar(kUrlLauncherPluginName), settings.urlLauncher, settings.spawner);
  registerWindowManagerPlugin(registrar(kWindowManagerPluginName));
  registerWireguardPlugin(registrar(kWireguardPluginName));
}

}  // namespace korvel::plugins
