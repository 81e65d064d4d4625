#pragma once

// The IPv4 resolvers among an adapter's DNS server addresses.

#include <cstddef>
#include <string>
#include <vector>

namespace korvel::core::physnet {

// Each raw address is 4 or 16 bytes, or empty. Keeps, in order, IPv4 addresses and
// IPv4-mapped IPv6 ones (in IPv4 form) as dotted-decimal text; other IPv6 addresses and
// empty or malformed entries are dropped, duplicates kept.
std::vector<std::string> Resolvers(const std::vector<std::vector<std::byte>>& raw);

}  // namespace korvel::core::physnet
