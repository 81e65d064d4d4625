#pragma once

// DisconnectSource: who asked for a stop, with the wire name telemetry and reasons use.

#include <string_view>

namespace korvel::app {

enum class DisconnectSource { user, app, system, switching, checkReconnect, autofix, cli, zel };

// "user", "app", "system", "switch", "check_reconnect", "autofix", "cli", "zel".
std::string_view wireName(DisconnectSource source);

}  // namespace korvel::app
