#include "lib/netstack/ip/transport_endpoint_id.h"

namespace korvel::netstack {

std::string joinAddressPort(const IpAddress& address, std::uint16_t port) {
  if (address.isV6()) return "[" + address.toString() + "]:" + std::to_string(port);
  return address.toString() + ":" + std::to_string(port);
}

std::string TransportEndpointId::destination() const { return joinAddressPort(localAddress, localPort); }

std::string TransportEndpointId::source() const { return joinAddressPort(remoteAddress, remotePort); }

std::size_t TransportEndpointId::hash() const {
  std::size_t h = localAddress.hash();
  h ^= remoteAddress.hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= (static_cast<std::size_t>(localPort) << 16 | remotePort) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

}  // namespace korvel::netstack
