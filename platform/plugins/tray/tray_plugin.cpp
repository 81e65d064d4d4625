#include "platform/plugins/tray/tray_plugin.h"

namespace korvel::plugins {

void registerTrayPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<TrayIcon>(std::make_shared<SimTrayIcon>(registrar.executor()));
}

}  // namespace korvel::plugins
