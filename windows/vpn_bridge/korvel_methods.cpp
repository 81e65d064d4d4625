#include "windows/vpn_bridge/korvel_methods.h"

#include <mutex>
#include <variant>

namespace korvel::runner {

AwgServicePorts AwgServicePortsOf(VpnBridge& bridge) {
  return AwgServicePorts{
      .probes = ServiceProbePorts{.services = bridge.services, .clock = bridge.clock, .sleep = bridge.sleep},
      .children = bridge.children,
      .files = bridge.securedFiles,
      .vpnFolder = VpnFolderPath(bridge),
      .commonAppData = bridge.commonAppData,
      .log = bridge.log.sink()};
}

korvel_awg::KorvelAwgContext KorvelAwgContextOf(VpnBridge& bridge) {
  return korvel_awg::KorvelAwgContext{
      .ip = bridge.ip,
      .registry = bridge.registry,
      .wfp = bridge.wfp,
      .identity = bridge.identity,
      .tools = AwgServicePortsOf(bridge),
      .policy = bridge.policy,
      .dnsPolicy = bridge.dnsPolicy,
      .engineState = bridge.engineState,
      .activeProtocol = bridge.activeProtocol,
      .openLogAndRestartClock =
          [&bridge] {
            OpenBridgeLog(bridge);
            bridge.log.restartClock();
          },
      .draxoFacts = [&bridge] { return DraxoTunnelFactsOf(bridge); },
  };
}

void KorvelConnect(VpnBridge& bridge, BridgeResult result, const std::string& config) {
  std::lock_guard engine(bridge.engineLock);
  auto context = KorvelAwgContextOf(bridge);
  result.answer(korvel_awg::KorvelConnect(context, config));
}

void KorvelDisconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = KorvelAwgContextOf(bridge);
  result.answer(korvel_awg::KorvelDisconnect(context));
}

void KorvelGetStatus(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = KorvelAwgContextOf(bridge);
  auto status = korvel_awg::KorvelGetStatus(context);
  if (const auto* failure = std::get_if<ChannelFailure>(&status)) {
    result.error(*failure);
  } else {
    result.success(std::get<std::string>(status));
  }
}

}  // namespace korvel::runner
