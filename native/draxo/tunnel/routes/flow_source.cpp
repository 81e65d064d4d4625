#include "native/draxo/tunnel/routes/flow_source.h"

#include <functional>

namespace korvel::core::tunnel {

std::size_t FlowSourceHash::operator()(const FlowSource& s) const {
  std::size_t h = s.source.hash();
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(s.destination.hash());
  mix(std::hash<std::uint32_t>{}((std::uint32_t{s.sourcePort} << 16) | s.destinationPort));
  mix(s.udp ? 1u : 0u);
  return h;
}

std::optional<FlowSource> flowSourceOf(const netstack::TransportEndpointId& id, bool udp) {
  if (id.remoteAddress.isUnspecified() || id.localAddress.isUnspecified()) return std::nullopt;
  return FlowSource{.udp = udp,
                    .source = id.remoteAddress.unmapped(),
                    .sourcePort = id.remotePort,
                    .destination = id.localAddress.unmapped(),
                    .destinationPort = id.localPort};
}

}  // namespace korvel::core::tunnel
