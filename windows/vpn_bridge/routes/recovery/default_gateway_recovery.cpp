#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"

#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/interface_routes.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

void RecoverDefaultGatewayRoute(pw::IpHelperPort& ip, pw::RegistryPort& registry, system_dns::InterfaceDns& dns,
                                const DraxoTunnelFacts& draxo, const BridgeLogSink& log) {
  if (draxo.live()) return;

  // Only our adapters' halves: another VPN's split default route is its own business.
  DeleteOwnAdapterRoutesByPrefix(ip, "0.0.0.0/1");
  DeleteOwnAdapterRoutesByPrefix(ip, "128.0.0.0/1");

  if (const pw::InterfaceLuid leftover = ResolveInterfaceLuid(ip, kDraxoAdapterAlias); leftover != 0) {
    dns.ClearInterfaceNameServers(leftover);
    dns.ClearInterfaceDomainAndSearchList(leftover);
    for (const char* prefix : {"0.0.0.0/1", "128.0.0.0/1", "0.0.0.0/0"}) DeleteInterfaceRoute(ip, leftover, prefix, "");
  }

  std::string gateway;
  if (RestoreMissingDefaultGatewayRoutes(ip, registry, &gateway) && log) {
    log("startup: recovered missing IPv4 default gateway route (" + gateway + ") from interface configuration");
  }
}

}  // namespace korvel::runner::routes
