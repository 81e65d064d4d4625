#include "windows/vpn_bridge/vpn_channel.h"

#include "lib/log/log.h"
#include "windows/vpn_bridge/bridge_worker.h"

namespace korvel::runner {

void Disconnect(VpnBridge& bridge, toolkit::channels::MethodResult result) {
  std::lock_guard engine(bridge.engineLock);
  if (bridge.engineState != 0) bridge.engineState = 3;
  // The tunnel bodies stop their tools and undo routes and DNS here.
  bridge.engineState = 0;
  bridge.activeProtocol.clear();
  result.success(true);
}

void GetStatus(VpnBridge& bridge, toolkit::channels::MethodResult result) {
  std::lock_guard engine(bridge.engineLock);
  const char* state = "disconnected";
  switch (bridge.engineState) {
    case 1: state = "connecting"; break;
    case 2: state = "connected"; break;
    case 3: state = "disconnecting"; break;
    default: break;
  }
  if (result.success(state)) log::debug("vpn_bridge", std::string("status answered: ") + state);
}

void HandleVpnMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                         toolkit::channels::MethodResult result) {
  if (call.method == "disconnect") {
    RunOnBridgeWorker(bridge, std::move(result),
                      [&bridge](toolkit::channels::MethodResult r) { Disconnect(bridge, std::move(r)); });
    return;
  }
  if (call.method == "status") {
    RunOnBridgeWorker(bridge, std::move(result),
                      [&bridge](toolkit::channels::MethodResult r) { GetStatus(bridge, std::move(r)); });
    return;
  }
  result.notImplemented();
}

}  // namespace korvel::runner
