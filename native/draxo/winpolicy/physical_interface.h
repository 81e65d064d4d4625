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

// The physical-route rule (lib/netif/physical_route.h) over the routes, the adapter being
// the interface whose LUID is adapterLuid (none when it is 0).
std::optional<std::uint32_t> PhysicalInterface(std::span<const Route> routes, std::uint64_t adapterLuid);

}  // namespace korvel::core::winpolicy
