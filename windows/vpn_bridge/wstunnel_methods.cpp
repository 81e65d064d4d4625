#include "windows/vpn_bridge/wstunnel_methods.h"

#include <mutex>

namespace korvel::runner {

wstunnel::WstunnelContext WstunnelContextOf(VpnBridge& bridge) {
  return wstunnel::WstunnelContext{
      .children = bridge.children,
      .files = bridge.securedFiles,
      .wfp = bridge.wfp,
      .dnsPolicy = bridge.dnsPolicy,
      .vpnFolder = VpnFolderPath(bridge),
      .wstunnelProcess = bridge.wstunnelProcess,
      .tunnelRecorded =
          [&bridge] {
            return bridge.engineState != 0 || !bridge.activeProtocol.empty() || DraxoTunnelFactsOf(bridge).live();
          },
      .sleep = [&bridge](std::chrono::milliseconds d) { bridge.sleep(d); },
      .log = bridge.log.sink(),
      .openLog = [&bridge] { OpenBridgeLog(bridge); },
      .restartLogClock = [&bridge] { bridge.log.restartClock(); },
  };
}

void WstunnelConnect(VpnBridge& bridge, BridgeResult result, const std::string& config) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WstunnelContextOf(bridge);
  result.answer(wstunnel::WstunnelConnect(context, config));
}

void WstunnelDisconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WstunnelContextOf(bridge);
  wstunnel::WstunnelDisconnect(context);
  result.success(true);
}

}  // namespace korvel::runner
