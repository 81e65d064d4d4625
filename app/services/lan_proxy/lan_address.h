#pragma once

// Which of this computer's IPv4 addresses devices on the local network reach it by.
//
// First pass: interfaces whose name, in lower case, begins with "tun", "utun", "wg", "ppp"
// or "lo" (tunnels, point-to-point links, loopback) are skipped; in the others, in order,
// the first address beginning with "192.168.", "10." or "172." is the answer. Second pass:
// the first address of the first interface that has one, skipped interfaces included, but
// never a loopback address, which no other device can reach. None when there is nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {

std::optional<std::string> pickLanAddress(const std::vector<toolkit::io::net::NetworkInterface>& interfaces);

}  // namespace korvel::app
