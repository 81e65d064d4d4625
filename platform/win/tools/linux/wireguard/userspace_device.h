#pragma once

// A WireGuard interface made by wireguard-go, for kernels without WireGuard. The daemon's
// control socket lies in /run/wireguard/<name>.sock, a folder every network namespace of the
// machine shares, so two namespaces with a tunnel of the same name would take each other's
// socket. The calling process therefore first moves into a mount namespace of its own with a
// private tmpfs on /run/wireguard (enterPrivateControlFolder); the daemon, and the `wg` that
// hands it its configuration, are its children and see that folder alone.
//
//   if (auto failure = enterPrivateControlFolder(); !failure.empty()) ...
//   if (auto failure = startUserspaceDevice(paths, "KorvelVPN"); !failure.empty()) ...
//
// The daemon runs in a session of its own, detached from the caller's descriptors, and ends
// when its interface is deleted. The process must be single-threaded when it calls these.

#include <string>

#include "platform/win/tools/linux/tool_paths.h"

namespace korvel::platform::win::tools {

inline constexpr const char* kControlFolder = "/run/wireguard";

// Empty on success, the reason otherwise.
std::string enterPrivateControlFolder();

// Starts wireguard-go for `name` and waits until its interface and control socket exist
// (a few seconds at most); empty on success, the reason otherwise (a daemon that started
// is ended again).
std::string startUserspaceDevice(const ToolPaths& paths, const std::string& name);

}  // namespace korvel::platform::win::tools
