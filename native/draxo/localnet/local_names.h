#pragma once

// Which addresses and DNS names belong to the user's own network while the tunnel holds
// the default route.
//
//   isLocalAddress(*netstack::IpAddress::parse("192.168.1.10"));       // true
//   coversLocalAddress("10.203.0.7:53");                                // false: the tunnel's own
//   classifyLocalName("nas.lan", {});                                   // nameLocal
//   classifyLocalName("host.corp.example", {"corp.example"});           // nameLocalAfter

#include "lib/netstack/ip/ip_address.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::localnet {

// The tunnel's own resolver, which the profile names as its only DNS server.
inline constexpr std::string_view kTunnelResolver = "10.203.0.1:53";
inline constexpr std::string_view kTunnelResolverHost = "10.203.0.1";
inline constexpr std::string_view kDnsPort = "53";
// The longest DNS name in text form.
inline constexpr std::size_t kMaxDnsNameBytes = 253;

// How a DNS name is routed: through the tunnel, to the local resolvers first, or through
// the tunnel first and to the local resolvers when the tunnel says it does not exist.
enum class localNameKind { nameTunnel = 0, nameLocal = 1, nameLocalAfter = 2 };

// The single-label and well-known namespaces that only a local network serves.
const std::vector<std::string>& localNamespaces();

// A private or link-local IPv4 address outside the tunnel's own network; an IPv4-mapped
// IPv6 address counts as its IPv4 form, any other IPv6 address is not local.
bool isLocalAddress(const netstack::IpAddress& address);

// "host:port" whose host is an IP literal that isLocalAddress accepts. A name, or an
// address without a port, is not covered.
bool coversLocalAddress(std::string_view address);

// Trimmed, lower-cased, one trailing dot dropped.
std::string normalizeName(std::string_view name);

// A search suffix worth asking the local resolvers about: not empty, at most 253 bytes,
// and either with a dot or one of the local namespaces.
bool usableSuffix(std::string_view suffix);

// The class of a normalised name given the physical network's search suffixes.
localNameKind classifyLocalName(std::string_view name, const std::vector<std::string>& suffixes);

// The name equals `domain` or lies under it ("a.b.c" is under "b.c", "xb.c" is not).
bool nameWithin(std::string_view name, std::string_view domain);

}  // namespace korvel::core::localnet
