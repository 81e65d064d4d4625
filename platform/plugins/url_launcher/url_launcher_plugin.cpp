/*
 * Puts the Linux launcher, running on the registrar's executor, into the plugin registry under the
 * UrlLauncher interface.
 */
#include "platform/plugins/url_launcher/url_launcher_plugin.h"

namespace korvel::plugins {

void registerUrlLauncherPlugin(toolkit::engine::PluginRegistrar& registrar, LinuxUrlLauncherSettings settings,
                               std::shared_ptr<ProcessSpawner> spawner) {
  // A spawner passed in replaces real process starts.
  if (!spawner) spawner = makeForkExecSpawner();
  registrar.addPlugin<UrlLauncher>(
      std::make_shared<LinuxUrlLauncher>(registrar.executor(), std::move(spawner), std::move(settings)));
}

}  // namespace korvel::plugins
