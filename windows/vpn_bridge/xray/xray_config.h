#pragma once

// What the bridge reads of an Xray configuration (the JSON document the app prepares, read
// through the bounded reader): the local SOCKS inbound the packet adapter dials and the
// servers the tunnel reaches, which keep host routes through the physical network.
//
//   auto facts = ReadXrayConfig(text, 1 << 20);      // nullopt: not a JSON object
//   facts->socksPort;                                // 10807, or -1 without a socks inbound
//   facts->servers[0].address, facts->servers[0].port   // "vpn.example", 443
//
// Servers are those of the outbounds only ("settings.vnext[]" and "settings.servers[]"),
// each with the port of its own object: an "address" elsewhere (a DNS server, a routing
// rule) is no server and gets no route. Loopback and wildcard addresses are skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::runner::xray {

// The port a configuration without a usable socks inbound is dialled on.
inline constexpr int kDefaultSocksPort = 10808;

struct XrayServer {
  std::string address;  // as written
  int port = 0;         // 0 when the object carries none in 1 to 65535
  friend bool operator==(const XrayServer&, const XrayServer&) = default;
};

struct XrayConfigFacts {
  // The first inbound whose "protocol" is "socks" and whose "port" is 1 to 65535; -1: none.
  int socksPort = -1;
  // Every distinct server address in order of first appearance, with its object's port.
  std::vector<XrayServer> servers;
};

// nullopt: longer than `maxBytes` or not a JSON object.
std::optional<XrayConfigFacts> ReadXrayConfig(std::string_view config, std::size_t maxBytes);

}  // namespace korvel::runner::xray
