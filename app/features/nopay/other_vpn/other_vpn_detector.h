#pragma once

// OtherVpnDetector: tells from the names of the system's network interfaces whether another
// VPN's adapter is among them, so that latencies measured through it are not taken for the
// physical network's.
//
//   bool tunnel = OtherVpnDetector::classify({"eth0", "wg-home", "tailscale0"});   // true

#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

class OtherVpnDetector {
 public:
  // Any name, lower-cased, containing "wintun", "tap-windows", "wireguard", "openvpn",
  // "tailscale" or "nordlynx", or the word "vpn" standing alone (no letter, digit or "_" joined to it).
  // Never fails.
  static bool classify(const std::vector<std::string>& interfaceNames);
  static bool isVpnAdapterName(std::string_view name);
};

}  // namespace korvel::app
