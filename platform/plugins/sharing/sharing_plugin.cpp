#include "platform/plugins/sharing/sharing_plugin.h"

namespace korvel::plugins {

void registerSharingPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<Sharing>(std::make_shared<SimSharing>(registrar.executor()));
}

}  // namespace korvel::plugins
