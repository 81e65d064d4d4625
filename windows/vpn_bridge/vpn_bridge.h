#pragma once

// VpnBridge: the runner's native VPN bridge, one object inside the main window for the
// whole life of that window. It holds the method channels the app drives tunnels through,
// the state of the one tunnel that may run, and the worker bookkeeping that every long
// channel call goes through (bridge_worker.h).
//
//   auto bridge = InitVpnBridge();                  // in the main window's constructor
//   RegisterBridgeChannels(*bridge, messenger, ...); // when the window is created
//   ShutdownVpnBridge(*bridge);                     // when the window is destroyed
//   DestroyVpnBridge(bridge);                       // in the window's destructor
//
// The tunnels themselves (outside tools, the tunnel core, routes, DNS, filtering rules) and
// the start-up clean-up of what an earlier run left are filled in with them; this object
// already has their places: `engineLock` is held for the whole of every tunnel operation
// and by the shutdown, so two of them never overlap.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/toolkit/channels/method_channel.h"

namespace korvel::runner {

// Worker threads are detached; what they touch after their call was answered lives here,
// shared, so a worker never reaches into a bridge that is gone.
struct BridgeWorkers {
  std::mutex workerLock;              // guards the two fields below
  std::condition_variable workersIdle;  // signalled whenever a worker ends
  std::uint64_t workersInFlight = 0;  // started and not yet ended
  bool shuttingDown = false;          // set once by ShutdownVpnBridge, never cleared
};

class VpnBridge {
 public:
  VpnBridge() = default;
  VpnBridge(const VpnBridge&) = delete;
  VpnBridge& operator=(const VpnBridge&) = delete;

  // The four channels the host registers (RegisterBridgeChannels); storing a new one frees
  // the previous one.
  std::unique_ptr<toolkit::channels::MethodChannel> vpnChannel;             // "com.korvelvpn.vpn"
  std::unique_ptr<toolkit::channels::MethodChannel> draxoChannel;           // "app.korvelvpn/draxo"
  std::unique_ptr<toolkit::channels::MethodChannel> artifactExportChannel;  // "app.korvelvpn/artifact_export"
  std::unique_ptr<toolkit::channels::MethodChannel> desktopLoginChannel;    // "app.korvelvpn/desktop_login"

  // The tunnel that runs now: 0 disconnected, 1 connecting, 2 connected, 3 disconnecting.
  int engineState = 0;
  std::string activeProtocol;
  // Held for the whole of every tunnel operation and by the shutdown.
  std::mutex engineLock;

  const std::shared_ptr<BridgeWorkers> workers = std::make_shared<BridgeWorkers>();
};

// Builds the bridge before any window or engine exists; the clean-up of an earlier run's
// leftovers belongs here (it comes with the tunnels).
std::unique_ptr<VpnBridge> InitVpnBridge();

// Synchronous: refuses new worker calls with "SHUTTING_DOWN", waits for every worker in
// flight (no time-out: each counts itself out only after its call was answered), then takes
// the tunnel down under `engineLock`. Safe to call again.
void ShutdownVpnBridge(VpnBridge& bridge);

// Shuts down once more (finding nothing to do), then releases the channels and the rest.
void DestroyVpnBridge(std::unique_ptr<VpnBridge>& bridge);

}  // namespace korvel::runner
