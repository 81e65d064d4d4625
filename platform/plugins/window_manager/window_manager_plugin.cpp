#include "platform/plugins/window_manager/window_manager_plugin.h"

namespace korvel::plugins {

void registerWindowManagerPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<WindowManager>(std::make_shared<SimWindowManager>(registrar.executor()));
}

}  // namespace korvel::plugins
