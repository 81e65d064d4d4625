#pragma once

// The adapter tapctl makes for OpenVPN, on Linux: a persistent TUN device of that name in
// this network namespace, which openvpn then opens by name ("--dev <name> --dev-type tun").
//
//   createTunDevice("KorvelVPN-OVPN");   // empty, or why not (also: a link of that name exists)
//   deleteTunDevice(paths, "KorvelVPN-OVPN");
//
// Delete removes the device also while openvpn still holds it, and only a TUN device: a link
// of another kind with that name stays.

#include <string>

#include "platform/win/tools/linux/tool_paths.h"

namespace korvel::platform::win::tools {

// Empty on success, the reason otherwise.
std::string createTunDevice(const std::string& name);
std::string deleteTunDevice(const ToolPaths& paths, const std::string& name);

}  // namespace korvel::platform::win::tools
