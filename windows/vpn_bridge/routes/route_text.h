#pragma once

// The texts the bridge's parts pass routes by: a prefix is an address, a slash and a
// decimal length ("0.0.0.0/1", "::/0"); a next hop is a dotted IPv4 address, or empty for
// an on-link route. A text that does not parse makes the caller answer 87.
//
//   ParseIpv4Prefix("128.0.0.0/1");     // 128.0.0.0, 1
//   ParseIpv4Prefix("10.0.0.0");        // nullopt: the length is required
//   FillIpv4RouteRow(tun, "0.0.0.0/1", "");   // an on-link row, protocol 3

#include <optional>
#include <string_view>

#include "platform/win/iphelper/iphelper_rows.h"

namespace korvel::runner::routes {

std::optional<platform::win::IpPrefix> ParseIpv4Prefix(std::string_view text);
std::optional<platform::win::IpPrefix> ParseIpv6Prefix(std::string_view text);

// A row on `luid` to the prefix, via the next hop (empty: on-link), metric 0, protocol
// network management; nullopt when a text does not parse.
std::optional<platform::win::RouteRow> FillIpv4RouteRow(platform::win::InterfaceLuid luid, std::string_view prefix,
                                                        std::string_view nextHop);

}  // namespace korvel::runner::routes
