#pragma once

// Where the running app's control socket is: $KORVEL_CONTROL_SOCKET when set, else where
// the program serves it (platform::win::defaultControlSocketPath: "KorvelVPN.sock" in the
// session runtime directory, $XDG_RUNTIME_DIR or the program's own fallback folder). Empty
// when neither folder is usable.

#include <filesystem>

namespace korvel::testing {

std::filesystem::path defaultControlSocketPath();

}  // namespace korvel::testing
