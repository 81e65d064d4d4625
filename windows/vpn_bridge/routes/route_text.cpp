#include "windows/vpn_bridge/routes/route_text.h"

#include <charconv>
#include <string>

namespace korvel::runner::routes {

namespace pw = platform::win;
using netstack::IpAddress;

namespace {

std::optional<pw::IpPrefix> parsePrefix(std::string_view text, bool v6) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view lengthText = text.substr(slash + 1);
  int length = -1;
  const auto [end, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
  if (error != std::errc() || end != lengthText.data() + lengthText.size()) return std::nullopt;
  if (length < 0 || length > (v6 ? 128 : 32)) return std::nullopt;
  const auto address = IpAddress::parse(text.substr(0, slash));
  if (!address || address->isV6() != v6) return std::nullopt;
  return pw::IpPrefix{*address, static_cast<std::uint8_t>(length)};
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
