#pragma once

// The Windows OpenVPN command line turned into Debian's: the options that choose the Windows
// adapter become the Linux device of that name, in the place they stood: "--dev-node <name>"
// becomes "--dev <name> --dev-type tun" (the persistent TUN device tapctl made), and
// "--windows-driver <driver>", a plain adapter rather than the offload driver, becomes
// "--disable-dco" (the kernel's offload would make a device of its own). Every other
// argument passes as it is, in order.
//
//   linuxOpenVpnArguments({"--config", "p.ovpn", "--windows-driver", "wintun", "--dev-node",
//                          "KorvelVPN-OVPN", "--log", "l.log", "--verb", "3"})
//     -> {"--config", "p.ovpn", "--disable-dco", "--dev", "KorvelVPN-OVPN", "--dev-type",
//         "tun", "--log", "l.log", "--verb", "3"}
//
// A command line without "--config", or with one of those options lacking its value, is
// refused (nullopt): openvpn would start without what the bridge meant to give it.

#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::win::tools {

std::optional<std::vector<std::string>> linuxOpenVpnArguments(const std::vector<std::string>& windowsArguments);

}  // namespace korvel::platform::win::tools
