#pragma once

// Registers the secure storage plugin: SecureStorage from the engine's plugin registry.

#include <memory>

#include "platform/plugins/secure_storage/linux_secure_storage.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kSecureStoragePluginName = "secure_storage";

// LinuxSecureStorage in `settings.folder` (defaultSecureStorageFolder() when empty).
void registerSecureStoragePlugin(toolkit::engine::PluginRegistrar& registrar, LinuxSecureStorageSettings settings = {});

}  // namespace korvel::plugins
