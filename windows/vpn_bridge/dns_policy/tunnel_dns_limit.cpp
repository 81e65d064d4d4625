#include "windows/vpn_bridge/dns_policy/tunnel_dns_limit.h"

#include <string>

#include "windows/vpn_bridge/dns_policy/dns_filter_rules.h"
#include "windows/vpn_bridge/dns_policy/local_resolver_permit.h"
#include "windows/vpn_bridge/routes/other_vpn_routes.h"

namespace korvel::runner::dns_policy {

namespace pw = platform::win;

std::uint32_t CloseDnsFilterSession(pw::WfpPort& wfp, DnsPolicyState& state) {
  if (!state.dnsFilterSession) return 0;
  const std::uint32_t result = wfp.closeEngine(state.dnsFilterSession);
  if (result == 0) state.dnsFilterSession = {};
  return result;
}

namespace {

// Adds the filters of one layer; answers the first failure among those the limit rests on.
std::uint32_t addLayer(DnsPolicyPorts& ports, pw::WfpEngine engine, pw::WfpLayer layer,
                       pw::InterfaceLuid tunnel) {
  std::uint32_t counted = 0;
  const auto count = [&counted](std::uint32_t result) {
    if (counted == 0) counted = result;
  };
  // #1 permit DNS through the tunnel adapter.
  count(ports.wfp.addFilter(engine, TunnelDnsPermit(layer, tunnel)));
  // #2 permit DNS through each other VPN's adapter; looked up again per layer, and a
  // failure only costs that VPN its own resolvers.
  for (const auto adapter : routes::ListOtherVpnAdapters(ports.ip, tunnel)) {
    ports.wfp.addFilter(engine, OtherVpnDnsPermit(layer, adapter));
  }
  // #3 permit DNS over loopback.
  count(ports.wfp.addFilter(engine, LoopbackDnsPermit(layer)));
  // #4 block all other DNS.
  count(ports.wfp.addFilter(engine, DnsBlock(layer)));
  // #5 the runner's own queries to local resolvers (IPv4 only).
  if (!pw::isIpv6Layer(layer)) {
    if (const auto result = AddLocalResolverPermit(ports.wfp, ports.identity, engine, layer); result != 0) {
      if (ports.log) ports.log("WARNING: local network DNS permit not installed (" + std::to_string(result) + ")");
    }
  }
  return counted;
}

}  // namespace

bool ApplyDraxoDnsPolicy(DnsPolicyPorts& ports, DnsPolicyState& state, pw::InterfaceLuid tunnel) {
  // The earlier session stays in force when it cannot be closed; nothing is added beside it.
  if (CloseDnsFilterSession(ports.wfp, state) != 0) return false;
  if (tunnel == 0) return false;

  pw::WfpEngine engine;
  if (ports.wfp.openEngine(pw::WfpSessionOptions{.dynamic = true}, engine) != 0 || !engine) return false;

  std::uint32_t failed = 0;
  for (const auto layer : kDnsPolicyLayers) {
    const std::uint32_t result = addLayer(ports, engine, layer, tunnel);
    if (failed == 0) failed = result;
  }
  state.dnsFilterSession = engine;
  if (failed == 0) return true;
  // A partial limit may block the tunnel's own DNS while leaving the rest open: the partial
  // session goes at once, and stays recorded only when it cannot be closed.
  CloseDnsFilterSession(ports.wfp, state);
  return false;
}

}  // namespace korvel::runner::dns_policy
