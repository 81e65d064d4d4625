#pragma once

// The desktop's registration of the program: a freedesktop desktop entry
// ("app.korvelvpn.desktop") whose MimeType names the handler of "korvelvpn:" links
// ("x-scheme-handler/korvelvpn"), and a D-Bus service file ("app.korvelvpn.service") that
// lets the session bus start the program under its bus name "app.korvelvpn".
//
// The entry is D-Bus activatable (DBusActivatable=true): a desktop that knows this starts or
// reaches the program through the bus (org.freedesktop.Application on "app.korvelvpn", served
// by the program), which is also how a notification pressed after the program ended starts it
// with what was pressed. Its Exec line stays for desktops that do not: it starts the program
// with the link ("%u"), and a second start hands the link over to the running one
// (forwardLinkTo). The entry's file name is the bus name, as activation asks.
//
//   std::optional<std::string> entry = desktopEntryText("/opt/korvelvpn/korvel_vpn");
//   std::error_code failed = installDesktopEntry(applicationsDir(environment), "/opt/korvelvpn/korvel_vpn");
//   failed = installBusService(busServicesDir(environment), "/opt/korvelvpn/korvel_vpn");
//
// The program's path is quoted as each file's Exec rules ask, so a path with blanks, quotes
// or "$" stays one argument; a path with a control character is refused.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel::plugins {

// The program's name on the session bus; the entry and the service file are named for it.
inline constexpr std::string_view kApplicationBusName = "app.korvelvpn";
inline constexpr std::string_view kDesktopEntryName = "app.korvelvpn.desktop";
inline constexpr std::string_view kBusServiceName = "app.korvelvpn.service";
inline constexpr std::string_view kLinkSchemeMimeType = "x-scheme-handler/korvelvpn";

// The entry's text for the program at `programPath` (absolute); none for a relative path
// or one holding a control character.
std::optional<std::string> desktopEntryText(std::string_view programPath);

// Where the user's desktop entries live: $XDG_DATA_HOME/applications, else
// $HOME/.local/share/applications; none without either (or with a relative one).
std::optional<std::filesystem::path> applicationsDir(const std::function<std::optional<std::string>(const char*)>& environment);

// Writes the entry into `folder` (made when missing) by a durable replace, readable by
// everyone and writable by the owner (0644); an unchanged entry is left as it is. The entry
// this program wrote under its former name ("korvelvpn.desktop") goes: one there whose Exec
// starts this program; an entry there for anything else stays.
std::error_code installDesktopEntry(const std::filesystem::path& folder, std::string_view programPath);

// The session bus's service file for the program at `programPath` (absolute): the bus name
// and the command that starts it; none for a relative path or one holding a control
// character.
std::optional<std::string> busServiceText(std::string_view programPath);

// Where the session bus looks for the user's service files: $XDG_DATA_HOME/dbus-1/services,
// else $HOME/.local/share/dbus-1/services; none without either (or with a relative one).
std::optional<std::filesystem::path> busServicesDir(const std::function<std::optional<std::string>(const char*)>& environment);

// Writes the service file into `folder` as installDesktopEntry writes the entry.
std::error_code installBusService(const std::filesystem::path& folder, std::string_view programPath);

}  // namespace korvel::plugins
