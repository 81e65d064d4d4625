#pragma once

// RegisterPlugins: registers the toolkit's twelve plugins with the engine, in this order:
// app links, the push core (app initialisation for the push-token source), alert dialogs,
// secure storage, the local time zone, audio recording, screen information, sharing, the
// tray, the URL launcher, the window manager and the WireGuard tunnel.

#include <string>
#include <vector>

#include "platform/plugins/secure_storage/linux_secure_storage.h"

namespace korvel::toolkit::engine {
class Engine;
}

namespace korvel::runner {

void RegisterPlugins(toolkit::engine::Engine& engine, const std::vector<std::string>& launchArguments,
                     const plugins::LinuxSecureStorageSettings& secureStorage = {});

}  // namespace korvel::runner
