#pragma once

#include <asio/ip/address.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::runtime {

// The local or remote address of a connection: a network name ("tcp", "udp", "pipe") and,
// for sockets, the IP address and port. In-memory connections have a name only.
class ConnAddress {
 public:
  ConnAddress() = default;

  static ConnAddress ip(std::string network, const asio::ip::address& address, std::uint16_t port);
  static ConnAddress named(std::string network, std::string text);

  const std::string& network() const { return _network; }
  bool hasIp() const { return _ip.has_value(); }
  // The unspecified address when there is none.
  asio::ip::address ipAddress() const { return _ip.value_or(asio::ip::address{}); }
  std::uint16_t port() const { return _port; }
  // The IP address as text (IPv4-mapped IPv6 shown as IPv4), or empty without one.
  std::string host() const;
  // "192.0.2.1:443", "[2001:db8::1]:443", or the name of an in-memory address.
  std::string toString() const;

  bool operator==(const ConnAddress&) const = default;

 private:
  std::string _network;
  std::optional<asio::ip::address> _ip;
  std::uint16_t _port = 0;
  std::string _text;
};

// Which address family a dial may use ("tcp" any, "tcp4" IPv4, "tcp6" IPv6).
enum class IpFamily { any, v4, v6 };

// True when `address` belongs to `family`; an IPv4-mapped IPv6 address counts as IPv4.
bool inFamily(const asio::ip::address& address, IpFamily family);

struct HostPort {
  std::string host;
  std::string port;
};

// Splits "host:port", "[v6]:port" or "[v6%zone]:port". A bare IPv6 address without
// brackets, a missing colon or stray brackets give nothing. The port is not checked.
std::optional<HostPort> splitHostPort(std::string_view address);
// Joins host and port, putting a host that contains a colon in brackets.
std::string joinHostPort(std::string_view host, std::string_view port);
// A decimal port 0..65535 (no sign, no spaces); anything else gives nothing.
std::optional<std::uint16_t> parsePort(std::string_view text);
// An IP literal (IPv4, IPv6, IPv6 with zone), or nothing for a name.
std::optional<asio::ip::address> parseIpLiteral(std::string_view host);
// IPv4-mapped IPv6 addresses become IPv4; others are unchanged.
asio::ip::address unmapAddress(const asio::ip::address& address);

}  // namespace korvel::runtime
