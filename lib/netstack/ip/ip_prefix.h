#pragma once

// IpPrefix: an IP address and a prefix length in bits, as address ranges in configurations
// and rules are written ("10.0.0.0/8", "2001:db8::/32").
//
//   auto p = IpPrefix::parse("10.1.2.3/8");          // 10.1.2.3/8, host bits kept
//   p->masked().toString();                           // "10.0.0.0/8"
//   p->contains(*IpAddress::parse("10.200.0.1"));     // true
//   IpPrefix::parse("10.0.0.0/33").error().message(); // "invalid prefix \"10.0.0.0/33\": ..."

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"

namespace korvel::netstack {

struct IpPrefix {
  IpAddress address;
  std::uint8_t length = 0;

  // An address literal without a zone, "/" and the length in decimal (no sign, no leading
  // zero, at most 32 for IPv4 and 128 for IPv6). An IPv4-mapped IPv6 address stays IPv6.
  // Host bits are kept as written. Failures are invalid-argument errors that quote the text.
  static runtime::Result<IpPrefix> parse(std::string_view text);

  // The network an address lies in: its first `length` bits, the rest cleared (a length
  // beyond the family's bits keeps the whole address).
  static IpPrefix networkOf(const IpAddress& address, std::uint8_t length);

  // The family's bit count: 32 or 128.
  std::uint8_t maxLength() const { return static_cast<std::uint8_t>(address.size() * 8); }
  // At most the family's bit count (what parse() guarantees).
  bool lengthValid() const { return length <= maxLength(); }
  // A valid length and no bit set beyond it (what a route's destination must look like).
  bool hostBitsClear() const { return lengthValid() && masked() == *this; }
  // The same prefix with its host bits cleared.
  IpPrefix masked() const { return networkOf(address, length); }
  // A valid length, the same family, and the first `length` bits agree.
  bool contains(const IpAddress& other) const;

  // "10.0.0.0/8", "2001:db8::/32".
  std::string toString() const;
  std::size_t hash() const;
  friend bool operator==(const IpPrefix&, const IpPrefix&) = default;
};

struct IpPrefixHash {
  std::size_t operator()(const IpPrefix& prefix) const { return prefix.hash(); }
};

}  // namespace korvel::netstack
