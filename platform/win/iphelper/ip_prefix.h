#pragma once

// IpPrefix: an address and a prefix length, the destination of a route.
//
//   IpPrefix half{*netstack::IpAddress::parse("128.0.0.0"), 1};
//   half.contains(*netstack::IpAddress::parse("203.0.113.9"));   // true
//   IpPrefix{*netstack::IpAddress::parse("10.0.0.1"), 8}.hostBitsClear();   // false
//   IpPrefix::networkOf(*netstack::IpAddress::parse("10.0.0.1"), 8);        // 10.0.0.0/8

#include <cstdint>

#include "lib/netstack/ip/ip_address.h"

namespace korvel::platform::win {

struct IpPrefix {
  netstack::IpAddress address;
  std::uint8_t length = 0;

  // The network an address lies in: its first `length` bits, the rest cleared (a length
  // beyond the family's bits keeps the whole address).
  static IpPrefix networkOf(const netstack::IpAddress& address, std::uint8_t length);

  // At most 32 bits for IPv4, 128 for IPv6.
  bool lengthValid() const { return length <= address.size() * 8; }
  // No bit set beyond the length (what a route's destination must look like).
  bool hostBitsClear() const;
  // Same family, and the first `length` bits agree.
  bool contains(const netstack::IpAddress& other) const;
  friend bool operator==(const IpPrefix&, const IpPrefix&) = default;
};

}  // namespace korvel::platform::win
