/*
 * Registers the Linux AppLinks with the engine, giving it the registrar's executor and the launch
 * arguments.
 */
#include "platform/plugins/app_links/app_links_plugin.h"

namespace korvel::plugins {

void registerAppLinksPlugin(toolkit::engine::PluginRegistrar& registrar, const std::vector<std::string>& launchArguments) {
  registrar.addPlugin<AppLinks>(std::make_shared<LinuxAppLinks>(registrar.executor(), launchArguments));
}

}  // namespace korvel::plugins
