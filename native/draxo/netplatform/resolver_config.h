#pragma once

// The system resolver configuration file (resolv.conf): its name servers and its DNS suffix
// ("domain") or search list ("search"; the two exclude each other, the last one wins).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"

namespace korvel::core::netplatform {

struct ResolverConfig {
  std::vector<netstack::IpAddress> servers;  // in file order, zones dropped
  std::string domain;
  std::vector<std::string> search;
};

inline constexpr std::size_t resolverConfigMaxBytes = 64 * 1024;
inline constexpr std::size_t resolverConfigMaxServers = 16;
inline constexpr std::size_t resolverConfigMaxSearch = 32;

// Unparsable name-server lines are skipped; past the bounds, entries are ignored.
ResolverConfig parseResolverConfig(std::string_view text);
// The file at `path`; a file larger than resolverConfigMaxBytes is refused.
runtime::Result<ResolverConfig> readResolverConfig(const std::string& path);

}  // namespace korvel::core::netplatform
