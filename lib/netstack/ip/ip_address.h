#pragma once

#include <asio/ip/address.hpp>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::netstack {

enum class IpVersion : std::uint8_t { v4 = 4, v6 = 6 };

// An IPv4 or IPv6 address as the packets carry it (network byte order), small and cheap to
// compare and hash. The default is the IPv4 unspecified address 0.0.0.0.
class IpAddress {
 public:
  constexpr IpAddress() = default;

  static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  // From the 4 or 16 bytes of a packet field; any other length gives nothing.
  static std::optional<IpAddress> fromBytes(std::span<const std::byte> bytes);
  static IpAddress fromV4Bytes(std::span<const std::byte, 4> bytes);
  static IpAddress fromV6Bytes(std::span<const std::byte, 16> bytes);
  // A literal ("192.0.2.1", "2001:db8::1") without a zone; IPv4-mapped IPv6 stays IPv6 (see
  // unmapped()).
  static std::optional<IpAddress> parse(std::string_view text);
  // The same literals, and an IPv6 one may carry a zone ("fe80::1%eth0"), which is dropped:
  // for matchers that look at the address alone. An empty zone, or a zone on an IPv4
  // address, gives nothing.
  static std::optional<IpAddress> parseIgnoringZone(std::string_view text);
  static IpAddress fromAsio(const asio::ip::address& address);
  // The unspecified address of a version (0.0.0.0 or ::).
  static IpAddress any(IpVersion version);

  IpVersion version() const { return _v6 ? IpVersion::v6 : IpVersion::v4; }
  bool isV4() const { return !_v6; }
  bool isV6() const { return _v6; }
  // 4 or 16.
  std::size_t size() const { return _v6 ? 16 : 4; }
  std::span<const std::byte> bytes() const { return {_bytes.data(), size()}; }

  bool isUnspecified() const;
  bool isLoopback() const;
  bool isMulticast() const;
  // 255.255.255.255 (the stack knows no subnets, so no directed broadcast).
  bool isLimitedBroadcast() const;
  bool isLinkLocal() const;
  // Multicast or limited broadcast: datagrams to such addresses get no ICMP error and no
  // reply from that address.
  bool isMulticastOrBroadcast() const { return isMulticast() || isLimitedBroadcast(); }
  // An IPv4-mapped IPv6 address (::ffff:a.b.c.d) as IPv4; any other address unchanged.
  IpAddress unmapped() const;

  asio::ip::address toAsio() const;
  std::string toString() const;

  std::size_t hash() const;
  friend bool operator==(const IpAddress&, const IpAddress&) = default;
  friend std::strong_ordering operator<=>(const IpAddress&, const IpAddress&) = default;

 private:
  bool _v6 = false;
  std::array<std::byte, 16> _bytes{};
};

struct IpAddressHash {
  std::size_t operator()(const IpAddress& address) const { return address.hash(); }
};

}  // namespace korvel::netstack
