#include "windows/vpn_bridge/routes/route_text.h"

#include <string>

namespace korvel::runner::routes {

namespace pw = platform::win;
using netstack::IpAddress;

namespace {

// The network stack's one prefix parser, limited to one family.
std::optional<pw::IpPrefix> parsePrefix(std::string_view text, bool v6) {
  auto prefix = netstack::IpPrefix::parse(text);
  if (!prefix.ok() || prefix.value().address.isV6() != v6) return std::nullopt;
  return prefix.value();
}

}  // namespace

std::optional<pw::IpPrefix> ParseIpv4Prefix(std::string_view text) { return parsePrefix(text, false); }
std::optional<pw::IpPrefix> ParseIpv6Prefix(std::string_view text) { return parsePrefix(text, true); }

std::optional<pw::RouteRow> FillIpv4RouteRow(pw::InterfaceLuid luid, std::string_view prefix,
                                             std::string_view nextHop) {
  const auto destination = ParseIpv4Prefix(prefix);
  if (!destination) return std::nullopt;
  pw::RouteRow row{.luid = luid,
                   .destination = *destination,
                   .nextHop = IpAddress::any(netstack::IpVersion::v4),
                   .protocol = pw::RouteProtocol::netmgmt};
  if (!nextHop.empty()) {
    const auto hop = IpAddress::parse(nextHop);
    if (!hop || !hop->isV4()) return std::nullopt;
    row.nextHop = *hop;
  }
  return row;
}

}  // namespace korvel::runner::routes
