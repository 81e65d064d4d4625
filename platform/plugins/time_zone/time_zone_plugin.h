#pragma once

// Registers the local time zone plugin: LocalTimeZone from the engine's plugin registry.

#include "platform/plugins/time_zone/linux_local_time_zone.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kLocalTimeZonePluginName = "time_zone";

void registerLocalTimeZonePlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
