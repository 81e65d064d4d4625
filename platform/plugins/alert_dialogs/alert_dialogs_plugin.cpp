/*
 * Registers a simulated AlertDialogs, which opens no real message box, with the engine.
 */
#include "platform/plugins/alert_dialogs/alert_dialogs_plugin.h"

namespace korvel::plugins {

void registerAlertDialogsPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<AlertDialogs>(std::make_shared<SimAlertDialogs>(registrar.executor()));
}

}  // namespace korvel::plugins
