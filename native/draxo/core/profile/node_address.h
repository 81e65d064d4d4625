#pragma once

// The address rules of the nodes a profile names. Hosts are IP literals, never names, so
// that no resolver decides where the tunnel goes.

#include <string_view>

#include "lib/netstack/ip/ip_address.h"

namespace korvel::core::draxo {

// Not unspecified, not 255.255.255.255, not loopback, multicast or link-local
// (169.254.0.0/16, fe80::/10); an IPv4-mapped address is judged as its IPv4 address.
// Private IPv4 ranges and unique-local IPv6 addresses count as global unicast.
bool globalUnicast(const netstack::IpAddress& address);

// An IP literal (IPv4 or IPv6) without a zone that is global unicast.
bool validNodeHost(std::string_view host);

// An IPv6 literal, neither IPv4 nor IPv4-mapped, without a zone, global unicast and not
// unique-local (fc00::/7).
bool publicIPv6(std::string_view text);

}  // namespace korvel::core::draxo
