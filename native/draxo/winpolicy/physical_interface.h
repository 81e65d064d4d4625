#pragma once

// The interface that carries the physical network: among the default routes, the best
// connected one that is not the tunnel's own adapter. Pure.
//
//   auto index = PhysicalInterface(routes, adapterLuid);   // nullopt: no physical network

#include <cstdint>
#include <optional>
#include <span>

#include "native/draxo/winpolicy/route.h"

namespace korvel::core::winpolicy {

// Candidates: prefix length 0, connected, a non-zero index, not the adapter (when
// adapterLuid is not 0), and a tunnel-type interface only with a gateway. Best first:
// non-tunnel, with gateway, smaller route + interface metric, smaller index.
std::optional<std::uint32_t> PhysicalInterface(std::span<const Route> routes, std::uint64_t adapterLuid);

}  // namespace korvel::core::winpolicy
