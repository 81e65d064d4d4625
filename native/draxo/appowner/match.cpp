#include "native/draxo/appowner/match.h"

namespace korvel::core::appowner {

namespace {

bool sameAddress(const netstack::IpAddress& row, const netstack::IpAddress& flow) {
  return row.unmapped() == flow.unmapped();
}

}  // namespace

std::optional<std::uint32_t> match(std::span<const Socket> rows, int proto, const Endpoint& local,
                                   const std::optional<Endpoint>& remote) {
  std::optional<std::uint32_t> wildcard;
  bool wildcardShared = false;
  for (const auto& row : rows) {
    if (row.Proto != proto || row.Local.port != local.port) continue;
    if (proto == protoTCP) {
      if (!remote) continue;
      if (sameAddress(row.Local.address, local.address) && sameAddress(row.Remote.address, remote->address) &&
          row.Remote.port == remote->port) {
        return row.PID;
      }
      continue;
    }
    if (proto != protoUDP) continue;
    if (sameAddress(row.Local.address, local.address)) return row.PID;
    if (row.Local.address.isUnspecified()) {
      if (!wildcard) {
        wildcard = row.PID;
      } else if (*wildcard != row.PID) {
        wildcardShared = true;
      }
    }
  }
  if (wildcardShared) return std::nullopt;
  return wildcard;
}

}  // namespace korvel::core::appowner
