#pragma once

// Whether the device has a network link of its own: some interface whose name, lower-cased,
// begins with none of "utun", "tun", "tap", "ipsec", "wg" and "lo" (tunnels and loopback do
// not count).
//
//   bool linked = hasDeviceLink({"lo", "eth0"});   // true

#include <string>
#include <vector>

namespace korvel::app {

bool hasDeviceLink(const std::vector<std::string>& interfaceNames);

}  // namespace korvel::app
