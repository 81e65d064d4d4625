#pragma once

// DesktopSession: what the Linux shell reads of the user's desktop session to find its
// applications and their icons, by the XDG base directory rules: the data folders (user's
// first), the configuration folder, the message locale, the program search path, the current
// desktop and the icon theme.
//
//   DesktopSession session = DesktopSession::fromVariables(processVariable);   // the real session
//   DesktopSession fixture = DesktopSession::fromVariables(lookupIn({{"XDG_DATA_HOME", dir}, ...}));
//   for (const std::string& folder : session.applicationFolders()) ...
//
// Relative folders in the variables are ignored, as the rules ask; an unset or empty
// XDG_DATA_HOME is $HOME/.local/share, XDG_DATA_DIRS /usr/local/share:/usr/share and
// XDG_CONFIG_HOME $HOME/.config.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::win {

// An environment variable's value; none when it is not set.
using DesktopVariable = std::function<std::optional<std::string>(const std::string& name)>;

// The process's environment.
std::optional<std::string> processVariable(const std::string& name);
// A fixed set of variables (tests, a session handed over).
DesktopVariable lookupIn(std::map<std::string, std::string> variables);

struct DesktopSession {
  // Data folders in order of precedence: XDG_DATA_HOME, then each of XDG_DATA_DIRS.
  std::vector<std::string> dataFolders;
  std::string configHome;
  std::string home;
  // The message locale (LC_ALL, LC_MESSAGES, LANG: the first that is set and not empty);
  // empty or "C"/"POSIX": untranslated names.
  std::string locale;
  // The program search path, split at ':' (empty entries dropped).
  std::vector<std::string> searchPath;
  // XDG_CURRENT_DESKTOP split at ':'.
  std::vector<std::string> currentDesktops;
  // The icon theme the desktop uses: gtk-icon-theme-name of $XDG_CONFIG_HOME/gtk-3.0/settings.ini,
  // else Theme of the [Icons] group of $XDG_CONFIG_HOME/kdeglobals, else empty (hicolor only).
  std::string iconTheme;

  static DesktopSession fromVariables(const DesktopVariable& variable);

  // Each data folder's "applications" folder, in precedence order.
  std::vector<std::string> applicationFolders() const;
  // The icon base folders in lookup order: $HOME/.icons, then each data folder's "icons".
  std::vector<std::string> iconFolders() const;
  // Each data folder's "pixmaps" folder (the last resort of an icon name).
  std::vector<std::string> pixmapFolders() const;
};

// The size bounds of everything the shell reads from the desktop's folders.
inline constexpr std::size_t kDesktopEntryMaxBytes = 64 * 1024;
inline constexpr std::size_t kIconThemeIndexMaxBytes = 256 * 1024;
inline constexpr std::size_t kDesktopSettingsMaxBytes = 64 * 1024;
inline constexpr std::size_t kIconFileMaxBytes = 4 * 1024 * 1024;
// At most this many entries are looked at below one applications folder.
inline constexpr int kMaxApplicationFolderEntries = 10000;

}  // namespace korvel::platform::win
