/*
 * Publishes a QtScreenInformation under the ScreenInformation interface, with the registrar's
 * executor for its answers.
 */
#include "platform/plugins/screen/screen_plugin.h"

namespace korvel::plugins {

void registerScreenInformationPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<ScreenInformation>(std::make_shared<QtScreenInformation>(registrar.executor()));
}

}  // namespace korvel::plugins
