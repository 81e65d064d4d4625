#pragma once

// The system's choice of a route for a destination, over a route table in table order:
// among the routes whose destination prefix holds the address and whose interface is
// usable (up, and bound to the family), the longest prefix wins; then the lowest route
// metric plus interface metric (the sum saturates at the largest 32-bit value); then the
// first in table order.
//
//   auto metric = [&](InterfaceLuid luid) -> std::optional<std::uint32_t> { ... };
//   auto chosen = chooseRoute(rows, *IpAddress::parse("1.1.1.1"), metric);   // an index

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/win/iphelper/iphelper_rows.h"

namespace korvel::platform::win {

// The interface's metric for the family, or nothing when its routes cannot be used.
using UsableInterfaceMetric = std::function<std::optional<std::uint32_t>(InterfaceLuid)>;

std::optional<std::size_t> chooseRoute(std::span<const RouteRow> routes, const netstack::IpAddress& destination,
                                       const UsableInterfaceMetric& interfaceMetric);

// a + b, or the largest 32-bit value when the sum does not fit.
constexpr std::uint32_t saturatingMetricSum(std::uint32_t a, std::uint32_t b) {
  return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

}  // namespace korvel::platform::win
