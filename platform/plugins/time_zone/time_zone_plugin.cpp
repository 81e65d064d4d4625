#include "platform/plugins/time_zone/time_zone_plugin.h"

namespace korvel::plugins {

void registerLocalTimeZonePlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<LocalTimeZone>(std::make_shared<LinuxLocalTimeZone>(registrar.executor()));
}

}  // namespace korvel::plugins
