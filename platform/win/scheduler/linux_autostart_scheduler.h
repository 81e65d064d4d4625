#pragma once

// The Linux program's launch at login: the desktop's autostart entry
// $XDG_CONFIG_HOME/autostart/korvelvpn.desktop (XDG_CONFIG_HOME defaults to ~/.config) in place
// of a logon task. Registering a task in the root folder writes the entry with the task's
// first action as its Exec command line, quoted as desktop entries quote it; getting it reads
// the entry back; deleting it removes the entry. The entry names the task it was made for, so
// that a task of another name is not found and an entry of another name is never removed.
//
//   auto tasks = makeLinuxAutostartSchedulerPort();              // this session
//   tasks->addExecAction(def, "/opt/korvelvpn/korvel_vpn", "--korvel-login");
//   tasks->registerTask("\\", name, def, {});   // Exec=/opt/korvelvpn/korvel_vpn --korvel-login
//
// The desktop starts the entry at sign-in unless the user turned it off (Hidden, or
// X-GNOME-Autostart-enabled=false): such a task reads back disabled.

#include <memory>

#include "platform/win/scheduler/task_scheduler_port.h"
#include "platform/win/shell/desktop/desktop_session.h"

namespace korvel::platform::win {

inline constexpr const char* kAutostartEntryName = "korvelvpn.desktop";

std::unique_ptr<TaskSchedulerPort> makeLinuxAutostartSchedulerPort(DesktopVariable variable = processVariable);

}  // namespace korvel::platform::win
