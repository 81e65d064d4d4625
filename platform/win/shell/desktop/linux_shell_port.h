#pragma once

// The Linux program's shell: no Start menu, shortcuts, version resources or Windows icons
// (those answer empty, as an empty shell does); the desktop's applications instead, from the
// application entries of the session's XDG data folders (desktop_applications.h), and their
// icons from the Icon key, looked up in the icon themes (icon_theme.h) and drawn as PNG
// (icon_file.h).
//
//   std::shared_ptr<ShellPort> shell = makeLinuxShellPort();                 // this session
//   auto fixture = makeLinuxShellPort(lookupIn({{"XDG_DATA_HOME", tree + "/data"}, ...}));
//
// The session is read anew at each listing. The icon of a program is that of the first
// application listed for it; a program the last listing did not name is looked up again, and
// a program key (the path with "\" for "/", lower-cased) finds the program it was made from.
// Safe from any thread.

#include <memory>

#include "platform/win/shell/desktop/desktop_session.h"
#include "platform/win/shell/shell_port.h"

namespace korvel::platform::win {

std::unique_ptr<ShellPort> makeLinuxShellPort(DesktopVariable variable = processVariable);

}  // namespace korvel::platform::win
