#pragma once

// ResolveServerIpv4: the dotted IPv4 text a tunnel pins its server's host route to.
//
//   ResolveServerIpv4(names, "vpn.example");   // "203.0.113.7", or "" when the lookup fails
//   ResolveServerIpv4(names, "1.2.3");         // "1.2.3": digits and dots pass unchecked,
//                                              // so the host route built from it fails with 87

#include <string>
#include <string_view>

#include "platform/win/names/host_names_port.h"

namespace korvel::runner::routes {

std::string ResolveServerIpv4(platform::win::HostNamesPort& names, std::string_view host);

}  // namespace korvel::runner::routes
