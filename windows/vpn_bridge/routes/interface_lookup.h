#pragma once

// Finding interfaces by what the bridge knows of them: a name (an index in decimal, or an
// alias), the physical default route, the loopback interface.
//
//   ResolveInterfaceLuid(ip, "KorvelVPN DRAXO");   // its LUID, or 0
//   std::string alias;
//   FindDefaultRouteInterface(ip, &alias);          // the physical adapter, alias in the ANSI code page

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::runner::routes {

inline constexpr const char* kLoopbackAlias = "Loopback Pseudo-Interface 1";
inline constexpr const char* kDraxoAdapterAlias = "KorvelVPN DRAXO";

// Digits only: an interface index. Otherwise an alias, taken as UTF-8 when it is, else as
// text of the ANSI code page. 0 when nothing matches.
platform::win::InterfaceLuid ResolveInterfaceLuid(platform::win::IpHelperPort& ip, std::string_view name);

// The interface of the physical default route (PhysicalDefaultRoute); without one, the
// first interface that carries a network of its own (up, neither a loopback nor of a tunnel
// type, not ours). So neither a tunnel's default route, however cheap, nor this product's
// adapter is ever taken for the physical one. The alias, when asked for, is cleared first
// and written in the ANSI code page.
platform::win::InterfaceLuid FindDefaultRouteInterface(platform::win::IpHelperPort& ip, std::string* alias = nullptr);

// "Loopback Pseudo-Interface 1", else the first software-loopback interface; 0 when none.
platform::win::InterfaceLuid FindLoopbackInterface(platform::win::IpHelperPort& ip);

// The interface's IPv4 metric, nullopt when its entry cannot be read.
std::optional<std::uint32_t> Ipv4InterfaceMetric(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid);

// An IPv4 default route ("0.0.0.0/0") with a gateway: the kind a physical network has.
bool IsGatewayDefaultRoute(const platform::win::RouteRow& row);

// Index in `routes` (an IPv4 route table) of the physical network's default route, by the
// one physical-route rule (lib/netif/physical_route.h): each route joined with its
// interface's row (up, type, ours by its names) and IPv4 metric (0 when that entry cannot
// be read). Routes of interfaces missing from the interface table never count; nothing
// when the interface table cannot be read.
std::optional<std::size_t> PhysicalDefaultRoute(platform::win::IpHelperPort& ip,
                                                const std::vector<platform::win::RouteRow>& routes);

}  // namespace korvel::runner::routes
