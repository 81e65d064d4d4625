#pragma once

// The Windows OpenVPN command line turned into Debian's: the options that choose the Windows
// adapter become the Linux device of that name, in the place they stood: "--dev-node <name>"
// becomes "--dev <name> --dev-type tun" (the persistent TUN device tapctl made), and
// "--windows-driver <driver>", a plain adapter rather than the offload driver, becomes
// "--disable-dco" (the kernel's offload would make a device of its own). Right after
// "--config <profile>" comes "--script-security 1", whether the command line had it or
// not: openvpn takes the last setting, so the profile's scripts never run; and then "--mark
// <the program's socket mark>" (lib/netif/program_socket_mark.h), so openvpn's sockets pass
// the runner's filters as the Windows engine's application id does, whatever mark the profile
// names. Every other argument passes as it is, in order.
//
//   linuxOpenVpnArguments({"--config", "p.ovpn", "--script-security", "1", "--windows-driver",
//                          "wintun", "--dev-node", "KorvelVPN-OVPN", "--log", "l.log",
//                          "--verb", "3"})
//     -> {"--config", "p.ovpn", "--script-security", "1", "--mark", "1263927297",
//         "--disable-dco", "--dev", "KorvelVPN-OVPN", "--dev-type", "tun", "--log", "l.log",
//         "--verb", "3"}
//
// Refused (nullopt), as openvpn would start without what the bridge meant to give it: a
// command line without "--config" or with two, one of those options lacking its value, a
// "--script-security" other than 1, a "--mark" of its own (openvpn would take the last), and
// any option that makes openvpn run a program or load code ("--up", "--down", "--route-up",
// "--plugin", "--tls-verify", ...).

#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::win::tools {

std::optional<std::vector<std::string>> linuxOpenVpnArguments(const std::vector<std::string>& windowsArguments);

}  // namespace korvel::platform::win::tools
