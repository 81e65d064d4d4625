#pragma once

// The WireGuard tunnel: the outside tool wireguard.exe installs the configuration as the
// tunnel service "WireGuardTunnel$KorvelVPN", which then runs the tunnel (and its adapter
// "KorvelVPN") by itself. Around it the bridge adds a host route that keeps the server
// reachable outside the tunnel, DNS limited to the tunnel's adapter by filters, and the IPv6
// blackhole when the configuration carries no IPv6 of its own. The status is the service's.
//
//   WireGuardContext context = ...;                  // the bridge's, under its engine lock
//   if (auto failure = WireGuardConnect(context, configText)) ... failure->code, ->message
//   WireGuardGetStatus(context);                     // "connected", "connecting", ...
//   WireGuardDisconnect(context);
//
// A connect that fails part way undoes what it did (the service, the server route, the DNS
// filters, the configuration file) and leaves the bridge disconnected. Each tunnel engine
// owns only its own record: while another engine's tunnel is recorded in the bridge (a Draxo
// operation from its reservation until it drained, too), a WireGuard connect or route set-up
// is refused and a WireGuard disconnect or route clean-up removes only WireGuard's service
// and file, leaving the other tunnel's routes, DNS and record alone.
//
// Every function expects the caller to hold the bridge's engine lock for its whole run; the
// waits (tool runs, pauses, polls) block the calling worker thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/identity/identity_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/names/host_names_port.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/system_dns/dns_hardening.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"
#include "windows/vpn_bridge/tunnel_services/awg_service.h"

namespace korvel::runner::wireguard {

// The tool names the tunnel, its service and its adapter after the configuration file's
// base name ("KorvelVPN.conf"): the three change together.
inline constexpr char kTunnelName[] = "KorvelVPN";
inline constexpr std::string_view kProtocol = "wireguard";
// The pause after an uninstall, before going on.
inline constexpr std::chrono::milliseconds kUninstallPause{2000};
// How long a connect looks for the tunnel's adapter once the service runs.
inline constexpr std::chrono::milliseconds kAdapterWait{5000};

// What the operations work with: the bridge's ports and its records of what the tunnel
// changed. Everything is the bridge's and outlives the call.
struct WireGuardContext {
  platform::win::IpHelperPort& ip;
  platform::win::RegistryPort& registry;
  platform::win::HostNamesPort& names;
  // nullptr: no filter engine, so DNS cannot be limited (a connect then fails).
  platform::win::WfpPort* wfp;
  const platform::win::IdentityPort& identity;
  // The service probes, the tool runs, the protected files, the vpn folder and ProgramData.
  AwgServicePorts tools;
  system_dns::NetworkPolicyState& policy;
  system_dns::DnsHardeningTask& dnsHardening;
  dns_policy::DnsPolicyState& dnsPolicy;
  // The bridge's record: engine state (0 disconnected .. 3 disconnecting), the running
  // engine's protocol, the server whose host route the bridge added.
  int& engineState;
  std::string& activeProtocol;
  std::string& serverRouteAddress;
  // Opens the bridge log in the vpn folder unless it is open.
  std::function<void()> openLog;
  // What the bridge knows of a Draxo tunnel, read when asked (DraxoTunnelFactsOf).
  std::function<routes::DraxoTunnelFacts()> draxoFacts;
};

// nullopt: the tunnel is up (true to the app). Failures: KORVEL_ACTIVE, MISSING_BINARY,
// CONFIG_WRITE_FAILED, CONNECT_FAILED.
std::optional<ChannelFailure> WireGuardConnect(WireGuardContext& context, const std::string& config);
// nullopt: down (true to the app); KORVEL_ACTIVE while the obfuscated variant is active.
std::optional<ChannelFailure> WireGuardDisconnect(WireGuardContext& context);
// From the service alone: "connected", "connecting", "disconnecting" or "disconnected".
std::string WireGuardGetStatus(WireGuardContext& context);
// The server route, DNS limit and IPv6 rule for a WireGuard tunnel the runner did not
// install; the record is not changed.
std::optional<ChannelFailure> WireGuardSetupRoutes(WireGuardContext& context, const std::string& config);
// Removes what the set-up added; always succeeds.
void WireGuardCleanupRoutes(WireGuardContext& context);

// What the bridge changed around a tunnel and undoes when it goes down: the server's host
// route, the IPv6 blackhole, the DNS override (after its hardening task) and the DNS
// filters. Also the shutdown's undo of any outside tool's tunnel.
void ReleaseRoutesAndDns(WireGuardContext& context);

}  // namespace korvel::runner::wireguard
