#pragma once

// Finding an application's icon file by the icon theme rules: an absolute Icon value is the
// file itself; a name is looked up in the current icon theme, the themes it inherits from and
// then hicolor (each theme in every icon folder of the session), taking in the first theme
// that has the icon the file whose folder's size is closest to the size asked for (a
// scalable folder matches every size in its range); then in the pixmap folders.
//
//   std::optional<std::string> file = findIconFile(session, "org.example.Editor", 48, svgIconsSupported());
//
// A theme without an index.theme is read from its folder layout ("48x48/apps",
// "scalable/apps"). Files are PNG, XPM and, when SVG can be drawn, SVG.

#include <optional>
#include <string>
#include <vector>

#include "platform/win/shell/desktop/desktop_session.h"

namespace korvel::platform::win {

enum class IconDirectoryType { fixed, scalable, threshold };

// One size folder of a theme.
struct IconThemeDirectory {
  std::string subfolder;  // "48x48/apps"
  int size = 0;
  int minSize = 0;
  int maxSize = 0;
  int threshold = 2;
  IconDirectoryType type = IconDirectoryType::threshold;
};

struct IconTheme {
  std::string name;
  std::vector<std::string> inherits;
  std::vector<IconThemeDirectory> directories;
};

// The theme as the session's icon folders hold it (the first index.theme found, else the
// folder layout); none when no icon folder has it.
std::optional<IconTheme> loadIconTheme(const DesktopSession& session, const std::string& name);

// How far a size folder is from the size asked for: 0 when it serves it.
int iconDirectoryDistance(const IconThemeDirectory& directory, int size);

std::optional<std::string> findIconFile(const DesktopSession& session, const std::string& icon, int size,
                                        bool withSvg);

}  // namespace korvel::platform::win
