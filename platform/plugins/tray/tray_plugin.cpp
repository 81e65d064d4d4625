#include "platform/plugins/tray/tray_plugin.h"

#include "platform/plugins/tray/status_notifier_tray_icon.h"

namespace korvel::plugins {

void registerTrayPlugin(toolkit::engine::PluginRegistrar& registrar) {
  // The desktop's tray where a status-notifier watcher runs on the session bus; else the
  // in-memory tray, which keeps the icon, tooltip and menu without showing them.
  std::shared_ptr<TrayIcon> tray = connectStatusNotifierTray(registrar.executor());
  if (!tray) tray = std::make_shared<SimTrayIcon>(registrar.executor());
  registrar.addPlugin<TrayIcon>(std::move(tray));
}

}  // namespace korvel::plugins
