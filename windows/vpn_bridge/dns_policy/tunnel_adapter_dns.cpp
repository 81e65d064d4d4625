/*
 * Waits for a tunnel's adapter, passes its LUID to ApplyDraxoDnsPolicy and turns the answer into
 * an outcome and a log line. An earlier session is touched only after the adapter is found: on
 * noAdapter it stays as it was.
 */
#include "windows/vpn_bridge/dns_policy/tunnel_adapter_dns.h"

#include <string>

#include "windows/vpn_bridge/dns_policy/tunnel_dns_limit.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"

namespace korvel::runner::dns_policy {

namespace {

namespace win = platform::win;

void log(const TunnelAdapterDnsPorts& ports, const std::string& line) {
  if (ports.log) ports.log(line);
}

// The adapter, looked for until `wait` has passed; 0 when it did not appear.
win::InterfaceLuid findAdapter(TunnelAdapterDnsPorts& ports, std::string_view alias, std::chrono::milliseconds wait) {
  const auto deadline = ports.clock.now() + wait;
  for (;;) {
    if (const auto luid = routes::ResolveInterfaceLuid(ports.ip, alias)) return luid;
    // Checked after the lookup, so a zero wait still looks once. With sleeps of exactly 250 ms, a
    // wait of 600 ms looks at 0, 250, 500 and 750 ms.
    if (ports.clock.now() >= deadline) return 0;
    ports.sleep(kTunnelAdapterPoll);
  }
}

}  // namespace

TunnelDnsLimit LimitDnsToTunnelAdapter(TunnelAdapterDnsPorts& ports, DnsPolicyState& state,
                                       const TunnelAdapter& adapter, std::chrono::milliseconds wait) {
  const std::string label(adapter.label);
  const win::InterfaceLuid luid = findAdapter(ports, adapter.alias, wait);
  if (luid == 0) {
    log(ports, "WARNING: " + label + " adapter not found, DNS not limited to the tunnel");
    return TunnelDnsLimit::noAdapter;
  }
  bool limited = false;
  // Without an engine `limited` stays false, which gives the same warning and the same refused
  // outcome as a failed policy.
  if (ports.wfp != nullptr) {
    DnsPolicyPorts policy{*ports.wfp, ports.ip, ports.identity, ports.log};
    limited = ApplyDraxoDnsPolicy(policy, state, luid);
  }
  log(ports, limited ? label + ": DNS limited to the tunnel (WFP)"
                     : "WARNING: could not limit DNS to the " + label + " tunnel (WFP)");
  return limited ? TunnelDnsLimit::inForce : TunnelDnsLimit::refused;
}

void CloseTunnelDnsLimit(win::WfpPort* wfp, DnsPolicyState& state) {
  if (wfp != nullptr && state.dnsFilterSession) CloseDnsFilterSession(*wfp, state);
}

}  // namespace korvel::runner::dns_policy
