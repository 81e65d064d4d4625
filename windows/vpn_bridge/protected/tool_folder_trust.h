#pragma once

// Which outside tools and libraries the bridge may run or load: only those whose folder,
// and every folder above it, users who are not administrators cannot change. Anyone who
// could replace a file there would have it run with the runner's rights. The rule is the
// file port's own (FilePort::isWritableByNonAdministrators), the one the login task uses.
//
//   if (!ToolLocationIsTrusted(files, vpnFolder + "\\xray.exe")) ...   // refused

#include <optional>
#include <string>
#include <string_view>

#include "platform/win/files/file_port.h"
#include "platform/win/files/secured_file_port.h"

namespace korvel::runner {

bool FolderIsTrusted(platform::win::FilePort& files, const std::string& folder);
// The folder the program or library lies in is trusted.
bool ToolLocationIsTrusted(platform::win::FilePort& files, const std::string& path);

// The standard install path of the WireGuard tool.
inline constexpr char kStandardWireGuardExe[] = "C:\\Program Files\\WireGuard\\wireguard.exe";

// The first that exists of "wireguard.exe" in the vpn folder and the standard install path;
// empty text when neither exists (an empty `vpnFolder`: only the standard path). Any kind of entry counts; a candidate whose entry cannot
// be read (for example access denied) is passed over like a missing one.
std::string FindWireGuardExe(platform::win::SecuredFilePort& files, const std::string& vpnFolder);

// The path of a tool shipped in the vpn folder ("xray.exe", "tun2socks.exe"); empty when
// there is no vpn folder or the entry is missing, unreadable, a folder or a reparse point
// (a link could point the runner at any program).
std::string BundledToolPath(platform::win::SecuredFilePort& files, const std::optional<std::string>& vpnFolder,
                            std::string_view name);

}  // namespace korvel::runner
