#pragma once

// The per-session runtime directory of the Linux program: $XDG_RUNTIME_DIR, else
// /tmp/korvelvpn-<uid>, made with mode 0700. The single-instance lock, the hand-over socket
// and the control socket live there, so only the user can reach them.

#include <filesystem>
#include <optional>

namespace korvel::platform::win {

// nullopt when neither directory is usable: the fallback must be a real directory (not a
// link) owned by this user with no access for others, or it is refused.
std::optional<std::filesystem::path> sessionRuntimeDirectory();

}  // namespace korvel::platform::win
