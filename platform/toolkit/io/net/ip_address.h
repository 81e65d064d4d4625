#pragma once

// IpAddress: an IPv4 or IPv6 address as its bytes in network order, with the ranges that
// decide who may talk to a local service and where it may connect to.
//
//   auto a = IpAddress::parse("192.168.1.20");      // none when the text is no address
//   a->isPrivate();   a->isLoopback();   a->toString();
//   SocketAddress{*a, 8080}.toString();             // "192.168.1.20:8080", "[::1]:443"
//
// An IPv4-mapped IPv6 address (::ffff:a.b.c.d) is classified as the IPv4 address it holds.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::toolkit::io::net {

class IpAddress {
 public:
  enum class Family : std::uint8_t { v4, v6 };

  // 0.0.0.0.
  IpAddress() = default;
  static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  static IpAddress v4(const std::array<std::uint8_t, 4>& bytes);
  static IpAddress v6(const std::array<std::uint8_t, 16>& bytes);
  static IpAddress anyV4() { return IpAddress(); }
  static IpAddress loopbackV4() { return v4(127, 0, 0, 1); }
  // A numeric address in the usual notation; no names, no ports, no zone ids.
  static std::optional<IpAddress> parse(std::string_view text);

  Family family() const { return _family; }
  bool isV4() const { return _family == Family::v4; }
  // The first 4 bytes for IPv4, all 16 for IPv6.
  const std::array<std::uint8_t, 16>& bytes() const { return _bytes; }
  // The IPv4 address this one is or maps to.
  std::optional<IpAddress> asV4() const;

  // 127.0.0.0/8, ::1.
  bool isLoopback() const;
  // 169.254.0.0/16, fe80::/10.
  bool isLinkLocal() const;
  // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, fc00::/7.
  bool isPrivate() const;
  // 0.0.0.0/8 ("this host"), ::.
  bool isUnspecified() const;

  std::string toString() const;

  friend bool operator==(const IpAddress&, const IpAddress&) = default;

 private:
  Family _family = Family::v4;
  std::array<std::uint8_t, 16> _bytes{};
};

struct SocketAddress {
  IpAddress address;
  std::uint16_t port = 0;

  // "a.b.c.d:port" or "[v6]:port".
  std::string toString() const;
  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

}  // namespace korvel::toolkit::io::net
