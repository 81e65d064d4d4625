#pragma once

// The VPN node addresses an arm of the reconnect hold lets through.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::runner {

inline constexpr std::size_t kMaxHoldNodes = 32;
inline constexpr std::size_t kMaxHoldNodeText = 64;

// Each text trimmed of blanks (not tabs), brackets around it dropped, 1 to 64 characters,
// an IPv4 or IPv6 literal other than the all-zero ones; each address once, in order, at
// most 32. Anything else is skipped.
std::vector<toolkit::io::net::IpAddress> ParseHoldNodes(const std::vector<std::string>& texts);

}  // namespace korvel::runner
