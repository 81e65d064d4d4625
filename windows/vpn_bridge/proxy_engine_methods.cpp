#include "windows/vpn_bridge/proxy_engine_methods.h"

#include <mutex>

#include "lib/log/log.h"
#include "windows/vpn_bridge/vpn_channel.h"
#include "windows/vpn_bridge/xray/xray_protocols.h"

namespace korvel::runner {

proxy_adapter::ProxyEngineContext ProxyEngineContextOf(VpnBridge& bridge) {
  ServiceProbePorts probes{.services = bridge.services, .clock = bridge.clock, .sleep = bridge.sleep};
  const auto folder = VpnFolderPath(bridge);
  return proxy_adapter::ProxyEngineContext{
      .adapter = proxy_adapter::PacketAdapterContext{.ip = bridge.ip,
                                                     .registry = bridge.registry,
                                                     .names = bridge.names,
                                                     .files = bridge.securedFiles,
                                                     .children = bridge.children,
                                                     .vpnFolder = folder,
                                                     .policy = bridge.policy,
                                                     .dnsHardening = bridge.dnsHardeningTask,
                                                     .clock = bridge.clock,
                                                     .sleep = bridge.sleep,
                                                     .log = bridge.log.sink(),
                                                     .engineState = bridge.engineState,
                                                     .serverRouteAddress = bridge.serverRouteAddress,
                                                     .extraRouteAddresses = bridge.extraRouteAddresses,
                                                     .engineProcess = bridge.engineProcess,
                                                     .adapterProcess = bridge.adapterProcess,
                                                     .otherVpnRangeRoutes = bridge.otherVpnRangeRoutes},
      .tools = AwgServicePorts{.probes = probes,
                               .children = bridge.children,
                               .files = bridge.securedFiles,
                               .vpnFolder = folder,
                               .commonAppData = bridge.commonAppData,
                               .log = bridge.log.sink()},
      .wfp = bridge.wfp,
      .dnsPolicy = bridge.dnsPolicy,
      .activeProtocol = bridge.activeProtocol,
      .openLogAndRestartClock =
          [&bridge] {
            OpenBridgeLog(bridge);
            bridge.log.restartClock();
          },
      .draxoFacts = [&bridge] { return DraxoTunnelFactsOf(bridge); },
  };
}

xray::XrayContext XrayContextOf(VpnBridge& bridge) {
  return xray::XrayContext{
      .engine = ProxyEngineContextOf(bridge), .loopback = bridge.loopback, .maxConfigBytes = kMaxTunnelConfigBytes};
}

hysteria::HysteriaContext HysteriaContextOf(VpnBridge& bridge) {
  return hysteria::HysteriaContext{
      .engine = ProxyEngineContextOf(bridge), .runtime = bridge.hysteria, .modules = bridge.modules};
}

void XrayConnect(VpnBridge& bridge, BridgeResult result, const std::string& config, const std::string& protocol) {
  // Judged before the lock, changing nothing.
  if (!xray::IsXrayProtocol(protocol)) {
    result.error(channel_error::kUnsupportedXrayProtocol);
    return;
  }
  if (config.empty()) {
    result.error(channel_error::kEmptyXrayConfig);
    return;
  }
  std::lock_guard engine(bridge.engineLock);
  auto context = XrayContextOf(bridge);
  result.answer(xray::XrayConnect(context, config, protocol));
}

void XrayDisconnect(VpnBridge& bridge, BridgeResult result) {
  auto context = XrayContextOf(bridge);
  result.answer(xray::XrayDisconnect(context));
}

void XrayGetStatus(VpnBridge& bridge, BridgeResult result) {
  auto context = XrayContextOf(bridge);
  const std::string state = xray::XrayGetStatus(context);
  // In the process log too: the program's own tests see the app reach the bridge there.
  if (result.success(state)) log::debug("vpn_bridge", "status answered: " + state);
}

void HysteriaConnect(VpnBridge& bridge, BridgeResult result, const std::string& config) {
  if (config.empty()) {
    result.error(channel_error::kEmptyHysteriaConfig);
    return;
  }
  std::unique_lock engine(bridge.engineLock);
  auto context = HysteriaContextOf(bridge);
  result.answer(hysteria::HysteriaConnect(context, engine, config));
}

void HysteriaDisconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = HysteriaContextOf(bridge);
  hysteria::HysteriaDisconnect(context);
  result.success(true);
}

void HysteriaGetStatus(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = HysteriaContextOf(bridge);
  result.success(hysteria::HysteriaGetStatus(context));
}

}  // namespace korvel::runner
