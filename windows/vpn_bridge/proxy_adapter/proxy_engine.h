#pragma once

// What the proxy engines (Xray, Hysteria) share around the packet adapter: the bridge's view
// they work with, the checks a connect makes before it changes anything, and the teardown
// of a proxy engine's tunnel.
//
//   ProxyEngineContext engine = ProxyEngineContextOf(bridge);     // under engineLock
//   if (auto refused = BeginProxyConnect(engine, isOurs, "Xray", undoOwn)) return refused;
//   ...
//   TearDownProxyTunnel(engine);                                   // disconnect, status, shutdown
//
// Each engine owns only its own record: while another engine's tunnel is recorded (a
// WireGuard, OpenVPN or Draxo tunnel, or the other proxy engine's), a connect is refused
// and a disconnect leaves that tunnel alone.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/wfp/wfp_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/proxy_adapter/packet_adapter.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/tunnel_services/awg_service.h"

namespace korvel::runner::proxy_adapter {

struct ProxyEngineContext {
  PacketAdapterContext adapter;
  // The obfuscated WireGuard service's check, the protected files, ProgramData.
  AwgServicePorts tools;
  // nullptr: no filter engine.
  platform::win::WfpPort* wfp;
  dns_policy::DnsPolicyState& dnsPolicy;
  std::string& activeProtocol;
  // Opens the bridge log unless it is open, and restarts its clock.
  std::function<void()> openLogAndRestartClock;
  // What the bridge knows of a Draxo tunnel, read when asked.
  std::function<routes::DraxoTunnelFacts()> draxoFacts;
};

// Whether a recorded protocol text is one of the engine's own.
using OwnProtocol = std::function<bool(std::string_view)>;

// The engine whose tunnel is recorded when it is not this one's; empty when none is, or the
// recorded one is this engine's.
std::string OtherEngineRecorded(ProxyEngineContext& context, const OwnProtocol& ours);

// The steps before a connect changes the tunnel: no other engine's tunnel recorded
// (CONNECT_FAILED naming it, before anything changes), the DNS filter session of an earlier
// tunnel closed, a lost default gateway recovered, the obfuscated WireGuard service idle
// (KORVEL_ACTIVE). An own
// tunnel still up is taken down, with `undoOwnEngine` for the engine's own client or files.
// nullopt: the connect may go on.
std::optional<ChannelFailure> BeginProxyConnect(ProxyEngineContext& context, const OwnProtocol& ours,
                                                std::string_view engineName,
                                                const std::function<void()>& undoOwnEngine);

// Everything a proxy engine's tunnel installed: the adapter's default route, the other-VPN
// range routes, the IPv6 blackhole, the servers' host routes, the DNS override (after its
// hardening task), the adapter's and the engine's processes, and the adapter's name servers.
// The engine's own client or files are the caller's. Repeatable.
void TearDownProxyTunnel(ProxyEngineContext& context);

// The status text of the recorded engine state (1 connecting, 2 connected, 3 disconnecting,
// anything else disconnected).
std::string ProxyEngineStateText(int engineState);

}  // namespace korvel::runner::proxy_adapter
