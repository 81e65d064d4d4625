#include "windows/vpn_bridge/routes/server_address.h"

#include <algorithm>

#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_routes.h"

namespace korvel::runner::routes {

namespace {

constexpr std::uint32_t kServerRouteMetric = 1;

}  // namespace

std::string ResolveServerIpv4(platform::win::HostNamesPort& names, std::string_view host) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
    return std::string(host);
  }
  const auto found = names.ipv4StreamAddresses(host);
  return found.empty() ? std::string() : found.front().toString();
}

void PinServerHostRoute(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                        platform::win::HostNamesPort& names, std::string_view host, std::string& pinned) {
  const std::string gateway = DetectDefaultGatewayText(ip, registry);
  if (host.empty() || gateway.empty()) return;
  const std::string address = ResolveServerIpv4(names, host);
  if (address.empty()) return;
  pinned = address;
  AddRouteViaGateway(ip, address + "/32", gateway, kServerRouteMetric);
}

void UnpinServerHostRoute(platform::win::IpHelperPort& ip, std::string& pinned) {
  if (pinned.empty()) return;
  DeleteRoutesByPrefix(ip, pinned + "/32");
  pinned.clear();
}

}  // namespace korvel::runner::routes
