#pragma once

// RecoverDefaultGatewayRoute: before a tunnel connects, and at start-up, clears what an
// earlier tunnel of this product left in the route table (its split default routes, a Draxo
// adapter's routes and DNS settings) and restores a lost IPv4 default route from the
// registry. A live Draxo tunnel's routes are never touched.
//
//   RecoverDefaultGatewayRoute(ip, registry, policy.interfaceDns, DraxoTunnelFactsOf(bridge), log);
//
// Writes one bridge log line, only when it restored a default route:
//   "startup: recovered missing IPv4 default gateway route (<gateway>) from interface configuration"

#include <string>

#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/system_dns/interface_dns.h"

namespace korvel::runner::routes {

// The protocol a published Draxo tunnel records in the bridge.
inline constexpr const char* kDraxoEngineProtocol = "korvel-draxo";

// What the bridge knows of a Draxo tunnel (DraxoTunnelFactsOf, vpn_bridge.h).
struct DraxoTunnelFacts {
  bool ownedOperationCurrent = false;                  // an owned Draxo operation is current
  platform::win::InterfaceLuid tunnelAdapterLuid = 0;  // the adapter a Draxo start recorded
  std::string activeProtocol;
  bool live() const {
    return ownedOperationCurrent || tunnelAdapterLuid != 0 || activeProtocol == kDraxoEngineProtocol;
  }
};

void RecoverDefaultGatewayRoute(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                                system_dns::InterfaceDns& dns, const DraxoTunnelFacts& draxo, const BridgeLogSink& log);

}  // namespace korvel::runner::routes
