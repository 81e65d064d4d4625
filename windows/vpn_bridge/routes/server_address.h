#pragma once

// ResolveServerIpv4: the dotted IPv4 text a tunnel pins its server's host route to.
//
//   ResolveServerIpv4(names, "vpn.example");   // "203.0.113.7", or "" when the lookup fails
//   ResolveServerIpv4(names, "1.2.3");         // "1.2.3": digits and dots pass unchecked,
//                                              // so the host route built from it fails with 87
//
// PinServerHostRoute / UnpinServerHostRoute: the host route that keeps a tunnel's server on
// the physical gateway while the tunnel carries the default route.
//
//   PinServerHostRoute(ip, registry, names, "vpn.example", pinned);   // pinned == "203.0.113.7"
//   UnpinServerHostRoute(ip, pinned);                                 // pinned == ""

#include <string>
#include <string_view>

#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/names/host_names_port.h"
#include "platform/win/registry/registry_port.h"

namespace korvel::runner::routes {

std::string ResolveServerIpv4(platform::win::HostNamesPort& names, std::string_view host);

// Adds "<address>/32" through the physical gateway for a host that resolves to IPv4 while
// there is a gateway, and keeps the address in `pinned`; nothing without one or the other.
// The route's own result is not looked at: the tunnel may come up without it.
void PinServerHostRoute(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                        platform::win::HostNamesPort& names, std::string_view host, std::string& pinned);
// Removes the route `pinned` names, if any, and clears it.
void UnpinServerHostRoute(platform::win::IpHelperPort& ip, std::string& pinned);

}  // namespace korvel::runner::routes
