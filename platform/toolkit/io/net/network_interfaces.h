#pragma once

// The computer's network interfaces with their addresses, in the system's order.

#include <string>
#include <vector>

#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::toolkit::io::net {

struct NetworkInterface {
  std::string name;
  std::vector<IpAddress> ipv4;

  friend bool operator==(const NetworkInterface&, const NetworkInterface&) = default;
};

// Every interface that has at least one IPv4 address; throws SocketException when the
// system cannot list them.
std::vector<NetworkInterface> listIpv4Interfaces();

// Every address, IPv4 and IPv6, of every interface (loopback included): the addresses at
// which this computer itself is reached. Throws SocketException when the system cannot list
// them.
std::vector<IpAddress> listInterfaceAddresses();

// Every interface with its IPv4 and IPv6 addresses (loopback included), in the system's
// order. Throws SocketException when the system cannot list them.
struct InterfaceAddresses {
  std::string name;
  std::vector<IpAddress> addresses;

  friend bool operator==(const InterfaceAddresses&, const InterfaceAddresses&) = default;
};
std::vector<InterfaceAddresses> listInterfacesWithAddresses();

}  // namespace korvel::toolkit::io::net
