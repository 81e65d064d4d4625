#pragma once

// The packet-to-proxy adapter: turns a proxy engine's SOCKS5 listener on 127.0.0.1 into a
// system-wide tunnel. The outside program tun2socks ("tun2socks.exe" in the vpn folder)
// makes the Wintun adapter "wintun" and hands every packet that reaches it to the listener;
// the bridge addresses the adapter (198.18.0.1/30, MTU 1500, metric 1), pins the tunnel's
// servers to the physical network with host routes, keeps other VPNs' private ranges on
// their adapters, sends the default route into the adapter, blocks IPv6 and starts the
// background hardening of the primary adapter's DNS.
//
//   PacketAdapterContext adapter = PacketAdapterContextOf(bridge);   // under engineLock
//   auto failure = StartPacketAdapter(adapter, {.socksPort = 10808, .serverHost = "vpn.example",
//                                               .furtherHosts = {"cdn.example"}, .firstStep = 3,
//                                               .undoEngine = [&] { ... }, .hardeningDoneLine = ...});
//   RemoveAdapterDefaultRoute(adapter);  RemoveOtherVpnRangeRoutes(adapter);  ...
//
// A bring-up is connected only when the adapter carries the default route: a tun2socks that
// could not start or ended early, an adapter that never appeared or a default route that
// could not be added fails the bring-up, and everything it did is undone (the adapter's
// process, the routes it added, the engine through the caller's undo); the bridge is then
// disconnected. Every function expects the caller to hold the bridge's engine lock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/win/files/secured_file_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/names/host_names_port.h"
#include "platform/win/process/process_port.h"
#include "platform/win/registry/registry_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/protected/child_processes.h"
#include "windows/vpn_bridge/routes/route_record.h"
#include "windows/vpn_bridge/system_dns/dns_hardening.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"

namespace korvel::runner::proxy_adapter {

inline constexpr char kAdapterExe[] = "tun2socks.exe";
inline constexpr char kAdapterName[] = "wintun";
inline constexpr char kAdapterAddress[] = "198.18.0.1";
inline constexpr std::uint8_t kAdapterPrefixLength = 30;
inline constexpr std::uint32_t kAdapterMtu = 1500;
inline constexpr std::uint32_t kRouteMetric = 1;
inline constexpr char kDefaultRoute[] = "0.0.0.0/0";
// How long tun2socks is given to make its adapter, and how often the bridge looks; also the
// longest wait for an old adapter process to end.
inline constexpr std::chrono::milliseconds kAdapterWait{3000};
inline constexpr std::chrono::milliseconds kAdapterPoll{250};

// The bridge's ports and its records of a proxy engine's tunnel; all the bridge's.
struct PacketAdapterContext {
  platform::win::IpHelperPort& ip;
  platform::win::RegistryPort& registry;
  platform::win::HostNamesPort& names;
  platform::win::SecuredFilePort& files;
  ChildProcesses& children;
  std::optional<std::string> vpnFolder;
  system_dns::NetworkPolicyState& policy;
  system_dns::DnsHardeningTask& dnsHardening;
  const time::Clock& clock;
  std::function<void(time::Duration)> sleep;
  BridgeLogSink log;
  int& engineState;
  std::string& serverRouteAddress;
  std::vector<std::string>& extraRouteAddresses;
  std::unique_ptr<platform::win::ProcessHandle>& engineProcess;
  std::unique_ptr<platform::win::ProcessHandle>& adapterProcess;
  std::vector<routes::RouteRecord>& otherVpnRangeRoutes;
};

struct PacketAdapterStart {
  // The engine's SOCKS5 listener on 127.0.0.1 (1 to 65535).
  std::uint16_t socksPort = 0;
  // The tunnel server as the engine's configuration names it; empty: none known.
  std::string serverHost;
  // Further servers of the engine (each gets a host route too); nullopt: the engine has none
  // and `extraRouteAddresses` is left alone.
  std::optional<std::vector<std::string>> furtherHosts;
  // The number of the first step line ("step3: launching tun2socks" for 3).
  int firstStep = 3;
  // Undoes the engine (its process, its client) when the bring-up fails.
  std::function<void()> undoEngine;
  // The line the background DNS hardening writes when it is done.
  std::string hardeningDoneLine;
};

// nullopt: connected, `engineState` 2. Otherwise MISSING_BINARY, LAUNCH_FAILED or
// CONNECT_FAILED, everything undone and `engineState` 0.
std::optional<ChannelFailure> StartPacketAdapter(PacketAdapterContext& context, const PacketAdapterStart& start);

// The teardown steps; each may run again and removing what is gone counts as done.
// The adapter's default route; answers the adapter's LUID (0 when it is not there).
platform::win::InterfaceLuid RemoveAdapterDefaultRoute(PacketAdapterContext& context);
// The other-VPN range routes of the last bring-up; the list is emptied.
void RemoveOtherVpnRangeRoutes(PacketAdapterContext& context);
// The host routes of `extraRouteAddresses` and `serverRouteAddress`; both are cleared.
void RemoveServerHostRoutes(PacketAdapterContext& context);
// The adapter's and the engine's processes (the adapter goes with tun2socks).
void StopProxyProcesses(PacketAdapterContext& context);

}  // namespace korvel::runner::proxy_adapter
