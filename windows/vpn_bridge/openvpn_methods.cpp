#include "windows/vpn_bridge/openvpn_methods.h"

#include <mutex>

namespace korvel::runner {

openvpn::OpenVpnContext OpenVpnContextOf(VpnBridge& bridge) {
  ServiceProbePorts probes{.services = bridge.services, .clock = bridge.clock, .sleep = bridge.sleep};
  return openvpn::OpenVpnContext{
      .ip = bridge.ip,
      .registry = bridge.registry,
      .names = bridge.names,
      .files = bridge.files,
      .wfp = bridge.wfp,
      .tools = AwgServicePorts{.probes = probes,
                               .children = bridge.children,
                               .files = bridge.securedFiles,
                               .vpnFolder = VpnFolderPath(bridge),
                               .commonAppData = bridge.commonAppData,
                               .log = bridge.log.sink()},
      .policy = bridge.policy,
      .dnsHardening = bridge.dnsHardeningTask,
      .dnsPolicy = bridge.dnsPolicy,
      .engineState = bridge.engineState,
      .activeProtocol = bridge.activeProtocol,
      .serverRouteAddress = bridge.serverRouteAddress,
      .engineProcess = bridge.engineProcess,
      .openLog =
          [&bridge] {
            OpenBridgeLog(bridge);
            bridge.log.restartClock();
          },
      .draxoFacts = [&bridge] { return DraxoTunnelFactsOf(bridge); },
  };
}

void OpenVPNConnect(VpnBridge& bridge, BridgeResult result, const std::string& config) {
  std::lock_guard engine(bridge.engineLock);
  auto context = OpenVpnContextOf(bridge);
  result.answer(openvpn::OpenVPNConnect(context, config));
}

void OpenVPNDisconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = OpenVpnContextOf(bridge);
  result.answer(openvpn::OpenVPNDisconnect(context));
}

}  // namespace korvel::runner
