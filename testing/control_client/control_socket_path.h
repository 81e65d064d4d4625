#pragma once

// Where the running app's control socket is: $KORVEL_CONTROL_SOCKET when set, else
// "KorvelVPN.sock" in $XDG_RUNTIME_DIR, else in /tmp/korvelvpn-<uid> (the runner's session
// directory).

#include <filesystem>

namespace korvel::testing {

std::filesystem::path defaultControlSocketPath();

}  // namespace korvel::testing
