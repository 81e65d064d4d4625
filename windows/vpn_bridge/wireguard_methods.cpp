#include "windows/vpn_bridge/wireguard_methods.h"

#include <mutex>

#include "windows/vpn_bridge/korvel_methods.h"

namespace korvel::runner {

wireguard::WireGuardContext WireGuardContextOf(VpnBridge& bridge) {
  return wireguard::WireGuardContext{
      .ip = bridge.ip,
      .registry = bridge.registry,
      .names = bridge.names,
      .wfp = bridge.wfp,
      .identity = bridge.identity,
      .tools = AwgServicePortsOf(bridge),
      .policy = bridge.policy,
      .dnsHardening = bridge.dnsHardeningTask,
      .dnsPolicy = bridge.dnsPolicy,
      .engineState = bridge.engineState,
      .activeProtocol = bridge.activeProtocol,
      .serverRouteAddress = bridge.serverRouteAddress,
      .openLog = [&bridge] { OpenBridgeLog(bridge); },
      .draxoFacts = [&bridge] { return DraxoTunnelFactsOf(bridge); },
  };
}

void WireGuardConnect(VpnBridge& bridge, BridgeResult result, const std::string& config) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WireGuardContextOf(bridge);
  result.answer(wireguard::WireGuardConnect(context, config));
}

void WireGuardDisconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WireGuardContextOf(bridge);
  result.answer(wireguard::WireGuardDisconnect(context));
}

void WireGuardGetStatus(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WireGuardContextOf(bridge);
  result.success(wireguard::WireGuardGetStatus(context));
}

void WireGuardSetupRoutes(VpnBridge& bridge, BridgeResult result, const std::string& config) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WireGuardContextOf(bridge);
  result.answer(wireguard::WireGuardSetupRoutes(context, config));
}

void WireGuardCleanupRoutes(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  auto context = WireGuardContextOf(bridge);
  wireguard::WireGuardCleanupRoutes(context);
  result.success(true);
}

}  // namespace korvel::runner
