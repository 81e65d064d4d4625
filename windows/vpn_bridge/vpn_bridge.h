#pragma once

// VpnBridge: the runner's native VPN bridge, one object inside the main window for the
// whole life of that window. It holds the method channels the app drives tunnels through,
// the state of the one tunnel that may run, the ports it reaches the platform through, the
// bridge log and the worker threads every long channel call runs on (bridge_worker.h).
//
//   auto bridge = InitVpnBridge(BridgeContext{.files = ..., .identity = ..., .elevation = ...});
//   RegisterBridgeChannels(*bridge, messenger, ...); // when the window is created
//   ShutdownVpnBridge(*bridge);                      // when the window is destroyed
//   DestroyVpnBridge(bridge);                        // in the window's destructor
//
// The tunnels themselves (outside tools, the tunnel core, routes, DNS, filtering rules) and
// the start-up clean-up of what an earlier run left are filled in with them; this object
// already has their places: `engineLock` is held for the whole of every tunnel operation
// and by the shutdown, so two of them never overlap.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/toolkit/channels/method_channel.h"
#include "platform/win/files/file_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/shell/elevation_port.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/vpn_bridge/bridge_log.h"
#include "windows/vpn_bridge/bridge_worker.h"

namespace korvel::runner {

// What the bridge is built with; the ports outlive it.
struct BridgeContext {
  platform::win::FilePort* files = nullptr;
  platform::win::IdentityPort* identity = nullptr;
  platform::win::ElevationPort* elevation = nullptr;
  // nullptr: the process's log (BridgeLog::processLog()).
  BridgeLog* log = nullptr;
  // The filter engine, timer queues and debugger output the reconnect hold uses beside
  // the bridge; nullptr where a test needs none (an arm is then refused).
  platform::win::WfpPort* wfp = nullptr;
  platform::win::TimerQueuePort* timers = nullptr;
  platform::win::DebugOutputPort* debugOutput = nullptr;
  // The system tick count; nullptr: the machine's monotonic clock.
  const time::Clock* ticks = nullptr;
  // The system folder (where svchost.exe lies).
  std::string systemFolder;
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
  BridgeLog& log;
  platform::win::WfpPort* wfp;
  platform::win::TimerQueuePort* timers;
  platform::win::DebugOutputPort* debugOutput;
  const time::Clock* ticks;
  std::string systemFolder;

  // The tunnel that runs now: 0 disconnected, 1 connecting, 2 connected, 3 disconnecting.
  int engineState = 0;
  // Its engine's protocol text ("wireguard", "korvel", "openvpn", "vless", ...); empty when
  // none runs. Each engine reads and resets only a tunnel of its own protocols.
  std::string activeProtocol;
  // Held for the whole of every tunnel operation and by the shutdown.
  std::mutex engineLock;

  // Last: its threads are joined before anything they use goes.
  BridgeWorkerPool workers;
};

// Builds the bridge before any window or engine exists; the clean-up of an earlier run's
// leftovers belongs here (it comes with the tunnels).
std::unique_ptr<VpnBridge> InitVpnBridge(const BridgeContext& context);

// Synchronous: refuses new worker calls with "SHUTTING_DOWN", waits for every worker task
// queued or running (no time-out: each counts itself out only after its call was
// answered), then takes the tunnel down under `engineLock`. Safe to call again.
void ShutdownVpnBridge(VpnBridge& bridge);

// Shuts down once more (finding nothing to do), then releases the channels and the rest.
void DestroyVpnBridge(std::unique_ptr<VpnBridge>& bridge);

// The folder beside the running program that holds the outside tools, the tunnel core and
// the bridge log: the program's folder joined with "vpn". nullopt when the program's path
// cannot be read; a shortened path is never made.
std::optional<std::string> VpnFolderPath(const VpnBridge& bridge);

// Opens the bridge log in the vpn folder unless it is open (the first tunnel operation of
// each kind that logs calls it at its start).
void OpenBridgeLog(VpnBridge& bridge);

}  // namespace korvel::runner
