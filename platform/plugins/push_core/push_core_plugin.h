#pragma once

// Registers the push core plugin: PushCore from the engine's plugin registry.

#include "platform/plugins/push_core/sim_push_core.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kPushCorePluginName = "push_core";

void registerPushCorePlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
