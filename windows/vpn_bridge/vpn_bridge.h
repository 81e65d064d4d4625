#pragma once

// VpnBridge: the runner's native VPN bridge, one object inside the main window for the
// whole life of that window. It holds the method channels the app drives tunnels through,
// the state of the one tunnel that may run, the ports it reaches the platform through, the
// bridge log and the worker threads every long channel call runs on (bridge_worker.h).
//
//   auto bridge = InitVpnBridge(BridgeContext{...});   // lifecycle/bridge_lifecycle.h
//   RegisterBridgeChannels(*bridge, messenger, ...); // when the window is created
//   ShutdownVpnBridge(*bridge);                      // when the window is destroyed
//   DestroyVpnBridge(bridge);                        // in the window's destructor
//
// The bridge also keeps what the tunnels change on the machine and must undo (the server's
// host route, the primary adapter's DNS override, the IPv6 blackhole, the DNS filter
// session) and the child processes it runs. `engineLock` is held for the whole of every
// tunnel operation and by the shutdown, so two of them never overlap.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/channels/method_channel.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/dns/dns_port.h"
#include "platform/win/files/file_port.h"
#include "platform/win/files/secured_file_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/modules/module_port.h"
#include "platform/win/net/loopback_probe_port.h"
#include "platform/win/names/host_names_port.h"
#include "platform/win/process/process_port.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/services/service_port.h"
#include "platform/win/shell/elevation_port.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/vpn_bridge/bridge_log.h"
#include "windows/vpn_bridge/bridge_worker.h"
#include "windows/vpn_bridge/bypass_proxy/bypass_proxy.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/owned_operation/block_notice_owner.h"
#include "windows/vpn_bridge/draxo/owned_operation/draxo_tunnel_record.h"
#include "windows/vpn_bridge/draxo/held_place/held_place_state.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/hysteria/hysteria_tunnel.h"
#include "windows/vpn_bridge/protected/child_processes.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/routes/route_record.h"
#include "windows/vpn_bridge/system_dns/dns_hardening.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"

namespace korvel::runner {

// What the bridge is built with; the ports outlive it.
struct BridgeContext {
  platform::win::FilePort* files = nullptr;
  platform::win::IdentityPort* identity = nullptr;
  platform::win::ElevationPort* elevation = nullptr;
  // The network and the outside tools: routes and interfaces, the adapters' DNS settings,
  // the registry, name lookups, the service manager, child processes and the protected
  // configuration files.
  platform::win::IpHelperPort* ip = nullptr;
  platform::win::DnsPort* dns = nullptr;
  platform::win::RegistryPort* registry = nullptr;
  platform::win::HostNamesPort* names = nullptr;
  platform::win::ServicePort* services = nullptr;
  platform::win::ProcessPort* processes = nullptr;
  platform::win::SecuredFilePort* securedFiles = nullptr;
  // The machine-wide application data folder (ProgramData) the protected configuration
  // folders lie under; empty when it cannot be resolved.
  std::string commonAppData;
  // The app updater's folder of downloaded installers: "launchInstaller" starts only a file
  // directly inside it; empty: no installer is started.
  std::string updatesFolder;
  // How a worker thread pauses and polls (virtual time in tests); empty: a real sleep.
  std::function<void(time::Duration)> workerSleep;
  // nullptr: the process's log (BridgeLog::processLog()).
  BridgeLog* log = nullptr;
  // The filter engine (the DNS limit of a tunnel, and the reconnect hold beside the
  // bridge), timer queues and debugger output. Without a filter engine a hold's arm is
  // refused and a tunnel's DNS cannot be limited.
  platform::win::WfpPort* wfp = nullptr;
  platform::win::TimerQueuePort* timers = nullptr;
  platform::win::DebugOutputPort* debugOutput = nullptr;
  // Loads the tunnel core at the first Draxo connect; without it no core is ever loaded.
  platform::win::ModulePort* modules = nullptr;
  // The system tick count, also the clock worker waits are measured on; nullptr: the
  // machine's monotonic clock.
  const time::Clock* ticks = nullptr;
  // The system folder (where svchost.exe lies).
  std::string systemFolder;
  // Whether a local SOCKS listener of a proxy engine accepts connections yet; without it a
  // proxy engine's connect never sees its listener and times out.
  platform::win::LoopbackProbePort* loopback = nullptr;
  // Worker threads at most. Every tunnel operation runs under `engineLock`, so more threads
  // only let calls that need no tunnel (and refusals) through while one runs.
  std::size_t workerThreads = 4;
};

class VpnBridge {
 public:
  explicit VpnBridge(const BridgeContext& context);
  VpnBridge(const VpnBridge&) = delete;
  VpnBridge& operator=(const VpnBridge&) = delete;

  // The four channels the host registers (RegisterBridgeChannels); storing a new one frees
  // the previous one.
  std::unique_ptr<toolkit::channels::MethodChannel> vpnChannel;             // "com.korvelvpn.vpn"
  std::unique_ptr<toolkit::channels::MethodChannel> draxoChannel;           // "app.korvelvpn/draxo"
  std::unique_ptr<toolkit::channels::MethodChannel> artifactExportChannel;  // "app.korvelvpn/artifact_export"
  std::unique_ptr<toolkit::channels::MethodChannel> desktopLoginChannel;    // "app.korvelvpn/desktop_login"

  platform::win::FilePort& files;
  platform::win::IdentityPort& identity;
  platform::win::ElevationPort& elevation;
  platform::win::IpHelperPort& ip;
  platform::win::DnsPort& dns;
  platform::win::RegistryPort& registry;
  platform::win::HostNamesPort& names;
  platform::win::ServicePort& services;
  platform::win::SecuredFilePort& securedFiles;
  std::string commonAppData;
  std::string updatesFolder;
  BridgeLog& log;
  platform::win::WfpPort* wfp;
  platform::win::TimerQueuePort* timers;
  platform::win::DebugOutputPort* debugOutput;
  platform::win::ModulePort* modules;
  const time::Clock* ticks;
  std::string systemFolder;
  platform::win::LoopbackProbePort* loopback;
  // The clock and the pause of worker waits (polls, pauses after a tool).
  const time::Clock& clock;
  std::function<void(time::Duration)> sleep;

  // The tunnel that runs now: 0 disconnected, 1 connecting, 2 connected, 3 disconnecting.
  int engineState = 0;
  // Its engine's protocol text ("wireguard", "korvel", "openvpn", "vless", ...); empty when
  // none runs. Each engine reads and resets only a tunnel of its own protocols.
  std::string activeProtocol;
  // Held for the whole of every tunnel operation and by the shutdown.
  std::mutex engineLock;

  // What the tunnels changed and undo, touched only under `engineLock` (the hardening task
  // is its own synchronisation, see dns_hardening.h):
  // the dotted IPv4 address of the server whose host route ("/32") the bridge added;
  // empty when none.
  std::string serverRouteAddress;
  // The primary adapter's DNS override and the IPv6 blackhole; undone when it goes.
  system_dns::NetworkPolicyState policy;
  system_dns::DnsHardeningTask dnsHardeningTask;
  // The DNS filter session of the running tunnel.
  dns_policy::DnsPolicyState dnsPolicy;
  // The outside tools the tunnels run, and the runner's kill-on-close job.
  ChildProcesses children;
  // The running outside tool of the tunnel recorded (xray.exe or openvpn.exe; one tunnel is
  // recorded at a time), and for a proxy engine's tunnel (proxy_adapter/) the packet
  // adapter's (tun2socks.exe), the further servers' host routes and the routes that keep
  // other VPNs' private ranges on their adapters.
  std::unique_ptr<platform::win::ProcessHandle> engineProcess;
  std::unique_ptr<platform::win::ProcessHandle> adapterProcess;
  std::vector<std::string> extraRouteAddresses;
  std::vector<routes::RouteRecord> otherVpnRangeRoutes;
  // The Hysteria client library and its handshake in flight (hysteria/hysteria_tunnel.h).
  hysteria::HysteriaRuntime hysteria;
  // The wstunnel client, which runs beside any tunnel; none when not running.
  std::unique_ptr<platform::win::ProcessHandle> wstunnelProcess;

  // The tunnel core, loaded at the first Draxo connect and never unloaded
  // (draxo/core/core_binding.h).
  DraxoCoreBinding draxoCore;
  // The owned Draxo operations: at most one is current (draxo/owned_operation/operation_registry.h).
  owned_draxo::OwnedOperationRegistry draxoOperations;
  // Which owned operation block-notice requests belong to, and its lock; never held with
  // the registry's lock (draxo/owned_operation/block_notice_owner.h).
  BlockNoticeBinding blockNotice;
  // What the running (or failed) Draxo start installed and its stop removes.
  DraxoTunnelRecord draxoTunnel;
  // How long a moved tunnel's kept place waits for its next start (draxo/stop/held_place_deadline.h).
  HeldPlaceDeadline heldPlaceDeadline;
  // The last connect state of the core a status call saw (2 also once a start is
  // published, 0 after the stop); read and written from any thread.
  std::atomic<int> observedDraxoState{0};
  // The trouble-shooter's proxy around the tunnel, while one runs (UI thread only).
  std::unique_ptr<bypass::BypassProxy> bypassProxy;
  // The features and force flag of the published start or renewal (under `engineLock`).
  std::string activeFeatures;
  bool activeForceDraxo1 = false;

  // Last: its threads are joined before anything they use goes.
  BridgeWorkerPool workers;
};

// The folder beside the running program that holds the outside tools, the tunnel core and
// the bridge log: the program's folder joined with "vpn". nullopt when the program's path
// cannot be read; a shortened path is never made.
std::optional<std::string> VpnFolderPath(const VpnBridge& bridge);

// Opens the bridge log in the vpn folder unless it is open (the first tunnel operation of
// each kind that logs calls it at its start).
void OpenBridgeLog(VpnBridge& bridge);

// What the bridge knows of a Draxo tunnel now: an owned operation current (starting,
// published, or left with its clean-up unconfirmed), the adapter its start recorded, the
// protocol of the tunnel that runs. The registry's lock is taken for the read.
routes::DraxoTunnelFacts DraxoTunnelFactsOf(VpnBridge& bridge);

}  // namespace korvel::runner
