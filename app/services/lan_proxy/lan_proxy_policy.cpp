#include "app/services/lan_proxy/lan_proxy_policy.h"

namespace korvel::app {

using toolkit::io::net::IpAddress;

bool isLanProxyClient(const IpAddress& peer) { return peer.isLoopback() || peer.isPrivate() || peer.isLinkLocal(); }

bool isOwnAddress(const IpAddress& address, const std::vector<IpAddress>& own) {
  const IpAddress plain = address.asV4().value_or(address);
  for (const IpAddress& mine : own) {
    if (mine.asV4().value_or(mine) == plain) return true;
  }
  return false;
}

DestinationPolicy DestinationPolicy::widenedBy(Rule extra) {
  DestinationPolicy policy;
  policy._extra = std::move(extra);
  return policy;
}

bool DestinationPolicy::isOffLimits(const IpAddress& address) {
  return address.isLoopback() || address.isLinkLocal() || address.isUnspecified();
}

bool DestinationPolicy::allows(const IpAddress& address) const {
  if (!isOffLimits(address)) return true;
  return _extra && _extra(address);
}

}  // namespace korvel::app
