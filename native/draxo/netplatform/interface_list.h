#pragma once

// The machine's network interfaces as the path facts read them: name, whether it is up and
// whether it is the loopback, and its addresses with their prefix lengths. Read afresh on
// each call from the network namespace of the calling thread.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::core::netplatform {

struct InterfaceAddress {
  netstack::IpAddress address;
  std::uint8_t prefixLength = 0;
};

struct NetInterface {
  std::uint32_t index = 0;
  std::string name;
  bool up = false;        // administratively up and running
  bool loopback = false;
  std::vector<InterfaceAddress> addresses;
};

// Every interface with its IPv4 and IPv6 addresses; an error when the links or the
// addresses of either family cannot be listed.
runtime::Result<std::vector<NetInterface>> listInterfaces();

}  // namespace korvel::core::netplatform
