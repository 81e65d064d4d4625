#pragma once

// The obfuscated WireGuard tunnel (protocol "korvel"): amneziawg.exe installs the
// configuration as the tunnel service "AmneziaWGTunnel$KorvelVPN-AWG", which runs the
// tunnel and its adapter "KorvelVPN-AWG" by itself, outside the runner. Around it the bridge
// limits DNS to the tunnel's adapter by filters (as for WireGuard) and blackholes IPv6 when
// the configuration carries none of its own. The status is the service's, and it brings the
// bridge's record in line with the service.
//
//   KorvelAwgContext context = ...;                  // the bridge's, under its engine lock
//   if (auto failure = KorvelConnect(context, configText)) ... failure->code, ->message
//   auto status = KorvelGetStatus(context);         // "connected", ... or a failure
//   KorvelDisconnect(context);
//
// A connect that fails once the install ran removes the service again (and, when that
// worked, the configuration file and the DNS filters) and leaves the bridge disconnected;
// when the service cannot be removed the failure says so and the bridge keeps the tunnel as
// connected or disconnecting, as the service is. While another engine's tunnel is recorded
// (a Draxo operation from its reservation until it drained, too) a connect is refused and
// a disconnect removes only the service and its file, leaving that tunnel's record, DNS
// filters and IPv6 rule alone.
//
// Every function expects the caller to hold the bridge's engine lock for its whole run; the
// waits (tool runs, polls) block the calling worker thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/win/identity/identity_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"
#include "windows/vpn_bridge/tunnel_services/awg_service.h"

namespace korvel::runner::korvel_awg {

inline constexpr std::string_view kProtocol = "korvel";
// How long a connect looks for the tunnel's adapter once the service runs.
inline constexpr std::chrono::milliseconds kAdapterWait{5000};

// What the operations work with: the bridge's ports and its records. Everything is the
// bridge's and outlives the call.
struct KorvelAwgContext {
  platform::win::IpHelperPort& ip;
  platform::win::RegistryPort& registry;
  // nullptr: no filter engine, so DNS cannot be limited (a connect then fails).
  platform::win::WfpPort* wfp;
  const platform::win::IdentityPort& identity;
  // The service probes, the tool runs, the protected files, the vpn folder and ProgramData.
  AwgServicePorts tools;
  system_dns::NetworkPolicyState& policy;
  dns_policy::DnsPolicyState& dnsPolicy;
  // The bridge's record: engine state (0 disconnected .. 3 disconnecting) and the running
  // engine's protocol.
  int& engineState;
  std::string& activeProtocol;
  // Opens the bridge log unless it is open and restarts its clock.
  std::function<void()> openLogAndRestartClock;
  // What the bridge knows of a Draxo tunnel, read when asked (DraxoTunnelFactsOf).
  std::function<routes::DraxoTunnelFacts()> draxoFacts;
};

// nullopt: the tunnel is up (true to the app). Failures: INVALID_CONFIG, VPN_ACTIVE,
// MISSING_BINARY, STALE_SERVICE, CONFIG_CLEANUP_FAILED, CONFIG_WRITE_FAILED, CONNECT_FAILED.
std::optional<ChannelFailure> KorvelConnect(KorvelAwgContext& context, const std::string& config);
// nullopt: the service is gone (true to the app). Failures: CONFIG_CLEANUP_FAILED,
// DISCONNECT_FAILED.
std::optional<ChannelFailure> KorvelDisconnect(KorvelAwgContext& context);
// "connected", "connecting", "disconnecting" or "disconnected" from the service; a failed
// query is SERVICE_QUERY_FAILED.
std::variant<std::string, ChannelFailure> KorvelGetStatus(KorvelAwgContext& context);

}  // namespace korvel::runner::korvel_awg
