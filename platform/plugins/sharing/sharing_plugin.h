#pragma once

// Registers the sharing plugin: Sharing from the engine's plugin registry.

#include "platform/plugins/sharing/sim_sharing.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kSharingPluginName = "sharing";

void registerSharingPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
