#pragma once

// The desktop's registration of the program as the handler of "korvelvpn:" links: a
// freedesktop desktop entry ("korvelvpn.desktop") whose MimeType names the scheme handler
// "x-scheme-handler/korvelvpn" and whose Exec line starts the program with the link ("%u").
// A desktop that opens such a link starts the program with it as its argument; a second
// start hands the link over to the running one (forwardLinkTo).
//
//   std::optional<std::string> entry = desktopEntryText("/opt/korvelvpn/korvel_vpn");
//   std::error_code failed = installDesktopEntry(applicationsDir(environment), "/opt/korvelvpn/korvel_vpn");
//
// The program's path is quoted as the desktop entry's Exec rules ask, so a path with blanks,
// quotes or "$" stays one argument; a path with a control character is refused.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel::plugins {

inline constexpr std::string_view kDesktopEntryName = "korvelvpn.desktop";
inline constexpr std::string_view kLinkSchemeMimeType = "x-scheme-handler/korvelvpn";

// The entry's text for the program at `programPath` (absolute); none for a relative path
// or one holding a control character.
std::optional<std::string> desktopEntryText(std::string_view programPath);

// Where the user's desktop entries live: $XDG_DATA_HOME/applications, else
// $HOME/.local/share/applications; none without either (or with a relative one).
std::optional<std::filesystem::path> applicationsDir(const std::function<std::optional<std::string>(const char*)>& environment);

// Writes the entry into `folder` (made when missing) by a durable replace, readable by
// everyone and writable by the owner (0644); an unchanged entry is left as it is.
std::error_code installDesktopEntry(const std::filesystem::path& folder, std::string_view programPath);

}  // namespace korvel::plugins
