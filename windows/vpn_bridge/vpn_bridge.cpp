#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

std::unique_ptr<VpnBridge> InitVpnBridge() {
  // No channels, no tunnel, no workers; nothing an earlier run can have left yet.
  return std::make_unique<VpnBridge>();
}

void ShutdownVpnBridge(VpnBridge& bridge) {
  const auto workers = bridge.workers;
  {
    std::unique_lock lock(workers->workerLock);
    workers->shuttingDown = true;
    workers->workersIdle.wait(lock, [&] { return workers->workersInFlight == 0; });
  }
  // workerLock is released before engineLock is taken.
  std::lock_guard engine(bridge.engineLock);
  bridge.engineState = 0;
  bridge.activeProtocol.clear();
}

void DestroyVpnBridge(std::unique_ptr<VpnBridge>& bridge) {
  if (!bridge) return;
  ShutdownVpnBridge(*bridge);
  bridge->desktopLoginChannel.reset();
  bridge->artifactExportChannel.reset();
  bridge->draxoChannel.reset();
  bridge->vpnChannel.reset();
  bridge.reset();
}

}  // namespace korvel::runner
