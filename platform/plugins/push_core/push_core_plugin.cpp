/*
 * Publishes a SimPushCore under the PushCore interface, with the registrar's executor for its
 * answers.
 */
#include "platform/plugins/push_core/push_core_plugin.h"

namespace korvel::plugins {

void registerPushCorePlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<PushCore>(std::make_shared<SimPushCore>(registrar.executor()));
}

}  // namespace korvel::plugins
