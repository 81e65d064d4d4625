#pragma once

// The desktop's applications as its menus show them: the application entries (.desktop files)
// of every applications folder of the session, an entry of an earlier folder hiding one with
// the same desktop file id in a later folder. Entries that are not of type Application, that
// are NoDisplay or Hidden, that are not shown in the current desktop (OnlyShowIn, NotShowIn),
// whose TryExec or Exec program cannot be found, or that have no Name are left out.
//
//   for (const DesktopApplication& app : listDesktopApplications(session)) use(app.program, app.label);
//
// The program is the absolute path of the Exec command's program (looked up in the search path
// when it has no "/"; an "env NAME=value ..." wrapper is looked through); nothing is run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/shell/desktop/desktop_session.h"

namespace korvel::platform::win {

struct DesktopApplication {
  // The desktop file id ("org.example.Editor.desktop"; a subfolder adds "folder-").
  std::string id;
  // The absolute path of the program the entry starts.
  std::string program;
  // The entry's Name for the session's locale.
  std::string label;
  // The Icon value: an absolute file path or an icon name; empty when none.
  std::string icon;
};

// In folder precedence, then by id.
std::vector<DesktopApplication> listDesktopApplications(const DesktopSession& session);

// One entry's text as an application, by the rules above; none when it is left out.
std::optional<DesktopApplication> readDesktopApplication(std::string_view text, const std::string& id,
                                                         const DesktopSession& session);

// The absolute path of a program name: a name holding "/" must be absolute and is taken as it
// is; any other is looked up in the search path. The file must be a regular file (after
// links) that may be executed. None when not found.
std::optional<std::string> resolveProgram(const std::string& name, const std::vector<std::string>& searchPath);

}  // namespace korvel::platform::win
