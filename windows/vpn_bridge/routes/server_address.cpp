#include "windows/vpn_bridge/routes/server_address.h"

#include <algorithm>

namespace korvel::runner::routes {

std::string ResolveServerIpv4(platform::win::HostNamesPort& names, std::string_view host) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
    return std::string(host);
  }
  const auto found = names.ipv4StreamAddresses(host);
  return found.empty() ? std::string() : found.front().toString();
}

}  // namespace korvel::runner::routes
