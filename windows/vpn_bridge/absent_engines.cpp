/*
 * Answers connect, disconnect and status calls for tunnels without an engine, through the
 * BridgeResult each call brings. Connect checks its arguments and leaves the refusal to
 * ConnectAbsentEngine, which takes the lock. Disconnect and GetStatus first look at the recorded
 * protocol to see whether the tunnel is theirs; of these functions only Disconnect changes the
 * bridge.
 */
#include "windows/vpn_bridge/absent_engines.h"

#include <mutex>

#include "lib/log/log.h"
#include "windows/vpn_bridge/engine_protocols.h"

namespace korvel::runner {

namespace {

const char* stateText(int engineState) {
  switch (engineState) {
    case 1:
      return "connecting";
    case 2:
      return "connected";
    case 3:
      return "disconnecting";
    // State 0 and any number not listed above read as disconnected.
    default:
      return "disconnected";
  }
}

}  // namespace

void Connect(VpnBridge& bridge, BridgeResult result, const std::string& config, const std::string& protocol) {
  // Judged before the lock, changing nothing.
  if (!IsXrayFamilyProtocol(protocol)) {
    result.error(channel_error::kUnsupportedXrayProtocol);
    return;
  }
  if (config.empty()) {
    result.error(channel_error::kEmptyXrayConfig);
    return;
  }
  ConnectAbsentEngine(bridge, std::move(result), channel_error::kXrayEngineUnavailable);
}

void Disconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  if (IsGenericEngineProtocol(bridge.activeProtocol)) {
    // GetStatus takes the same lock, so it cannot observe this passing state, only the 0 that
    // follows.
    bridge.engineState = 3;
    // The engines' processes, routes and DNS are undone here once they exist.
    bridge.engineState = 0;
    bridge.activeProtocol.clear();
  }
  result.success(true);
}

void GetStatus(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  const bool ours = IsGenericEngineProtocol(bridge.activeProtocol);
  // With another engine's tunnel recorded and engineState 2, the answer is still "disconnected".
  const char* state = ours ? stateText(bridge.engineState) : "disconnected";
  // In the process log too: the program's own tests see the app reach the bridge there.
  if (result.success(state)) log::debug("vpn_bridge", std::string("status answered: ") + state);
}

void ConnectAbsentEngine(VpnBridge& bridge, BridgeResult result, const ChannelError& unavailable) {
  std::lock_guard engine(bridge.engineLock);
  result.error(unavailable);
}

void DisconnectAbsentEngine(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  result.success(true);
}

void StatusOfAbsentEngine(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  result.success("disconnected");
}

}  // namespace korvel::runner
