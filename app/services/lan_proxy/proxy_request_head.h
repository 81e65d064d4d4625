#pragma once

// Reading what a client asks the LAN proxy for.
//
// An HTTP request head ends at the first empty line (text::httpHeadEnd). Its first line is split at
// single spaces: the method (in any case) and the target. For CONNECT the target is
// "host:port" (the port after the last colon when that is a number, else 443; a bracketed
// IPv6 host keeps its colons); for any other method it must be an absolute URI with a host,
// as lib/text's Url reads it (its port, else 80).
//
// A SOCKS version 5 client opens with a greeting: 5, a method count n and n method bytes.
// After it, a SOCKS request asks for a connection: 5, command, 0, an address of type
// 1 (IPv4), 3 (a name with its length byte) or 4 (IPv6), and a port in network order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

// The longest request head the proxy waits for.
inline constexpr std::size_t kMaxProxyHeadBytes = 16384;

struct ProxyTarget {
  std::string host;  // without IPv6 brackets
  // Out-of-range numbers are kept so that the connection fails like any unreachable port.
  std::int64_t port = 0;
  bool tunnel = false;  // CONNECT: a tunnel; otherwise the request is forwarded as it is

  friend bool operator==(const ProxyTarget&, const ProxyTarget&) = default;
};

// The target of a complete head; none when the request cannot be served.
std::optional<ProxyTarget> parseProxyHead(std::string_view head);

// SOCKS version 5.
inline constexpr std::uint8_t kSocksVersion = 5;
// The greeting's length once the buffer holds all of it; none while it is incomplete.
std::optional<std::size_t> socksGreetingLength(std::string_view buffer);

struct SocksRequest {
  std::size_t length = 0;   // bytes the request took
  std::uint8_t command = 0; // 1: connect
  ProxyTarget target;
};
enum class SocksParse { incomplete, malformed, complete };
SocksParse parseSocksRequest(std::string_view buffer, SocksRequest& out);

// The reply to a SOCKS request: 5, `status`, 0, then an IPv4 address 0.0.0.0 and port 0.
std::string socksReply(std::uint8_t status);
inline constexpr std::uint8_t kSocksSucceeded = 0;
inline constexpr std::uint8_t kSocksNotAllowed = 2;
inline constexpr std::uint8_t kSocksHostUnreachable = 4;
inline constexpr std::uint8_t kSocksCommandNotSupported = 7;
inline constexpr std::uint8_t kSocksAddressTypeNotSupported = 8;

}  // namespace korvel::app
