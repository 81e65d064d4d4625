#pragma once

// Where the Debian tools the stand-ins drive lie. Each is a setting: an environment variable
// names another path, the Debian path otherwise.
//
//   const ToolPaths paths = ToolPaths::fromEnvironment();
//   runProgram({paths.ip, "link", "del", "KorvelVPN"});

#include <string>

namespace korvel::platform::win::tools {

struct ToolPaths {
  std::string ip = "/usr/sbin/ip";                     // KORVEL_IP_PROGRAM
  std::string wg = "/usr/bin/wg";                      // KORVEL_WG_PROGRAM
  std::string wireguardGo = "/usr/bin/wireguard-go";   // KORVEL_WIREGUARD_GO_PROGRAM
  std::string openvpn = "/usr/sbin/openvpn";           // KORVEL_OPENVPN_PROGRAM

  static ToolPaths fromEnvironment();
};

}  // namespace korvel::platform::win::tools
