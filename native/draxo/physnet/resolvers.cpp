#include "native/draxo/physnet/resolvers.h"

#include "lib/netstack/ip/ip_address.h"

namespace korvel::core::physnet {

std::vector<std::string> Resolvers(const std::vector<std::vector<std::byte>>& raw) {
  std::vector<std::string> out;
  for (const auto& bytes : raw) {
    const auto address = netstack::IpAddress::fromBytes(bytes);
    if (!address) continue;
    const auto v4 = address->unmapped();
    if (v4.isV4()) out.push_back(v4.toString());
  }
  return out;
}

}  // namespace korvel::core::physnet
