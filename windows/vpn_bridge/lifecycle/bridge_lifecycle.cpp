#include "windows/vpn_bridge/lifecycle/bridge_lifecycle.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/files/path_text.h"
#include "windows/vpn_bridge/draxo/owned_operation/carrier_route_journal.h"
#include "windows/vpn_bridge/draxo/owned_lifecycle/operation_lifecycle.h"
#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"
#include "windows/vpn_bridge/draxo/stop/held_place_deadline.h"
#include "windows/vpn_bridge/draxo/stop/program_lane.h"
#include "windows/vpn_bridge/korvel_methods.h"
#include "windows/vpn_bridge/openvpn_methods.h"
#include "windows/vpn_bridge/protected/protected_storage.h"
#include "windows/vpn_bridge/protected/tool_folder_trust.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/system_dns/startup_dns_restore.h"
#include "windows/vpn_bridge/tunnel_services/service_probes.h"
#include "windows/vpn_bridge/proxy_engine_methods.h"
#include "windows/vpn_bridge/wireguard_methods.h"

namespace korvel::runner {

namespace {

// How long the first shutdown waits for the workers in flight, and then for `engineLock`
// held by one that did not end; both on the bridge's clock. A later shutdown only looks.
constexpr std::chrono::seconds kWorkerWaitLimit{10};
constexpr std::chrono::seconds kEngineLockGrace{2};
constexpr std::chrono::milliseconds kWaitSlice{20};

// True when every worker ended within the limit.
bool waitForWorkers(VpnBridge& bridge, time::Duration limit) {
  const auto deadline = bridge.clock.now() + limit;
  for (;;) {
    if (bridge.workers.waitIdleFor(kWaitSlice)) return true;
    if (bridge.clock.now() >= deadline) return false;
  }
}

// `engineLock` within the grace; not owned when a worker that did not end still holds it.
std::unique_lock<std::mutex> takeEngineLockWithin(VpnBridge& bridge, time::Duration grace) {
  std::unique_lock engine(bridge.engineLock, std::try_to_lock);
  const auto deadline = bridge.clock.now() + grace;
  while (!engine.owns_lock() && bridge.clock.now() < deadline) {
    std::this_thread::sleep_for(kWaitSlice);
    engine.try_lock();
  }
  return engine;
}

// The packet adapter every tunnel of the runner's own engines uses.
constexpr char kPacketAdapter[] = "wintun";

void deletePacketAdapterDefaultRoute(VpnBridge& bridge) {
  if (const auto wintun = routes::ResolveInterfaceLuid(bridge.ip, kPacketAdapter)) {
    routes::DeleteInterfaceRoute(bridge.ip, wintun, "0.0.0.0/0", "");
  }
}

void uninstallWireGuard(VpnBridge& bridge, const std::string& exe) {
  bridge.children.RunToolAndWait(exe, {"/uninstalltunnelservice", wireguard::kTunnelName});
}

// The vpn folder's copy of the tool, else its standard install path.
std::string installedWireGuardExe(VpnBridge& bridge) {
  return FindWireGuardExe(bridge.securedFiles, VpnFolderPath(bridge).value_or(std::string()));
}

bool wireGuardServiceMayExist(VpnBridge& bridge) {
  const ServiceQueryResult state = QueryServiceState(bridge.services, kWireGuardServiceName);
  return !state.queried || state.exists;
}

void cleanUpEarlierRun(VpnBridge& bridge) {
  const BridgeLogSink log = bridge.log.sink();
  deletePacketAdapterDefaultRoute(bridge);
  if (const auto loopback = routes::FindLoopbackInterface(bridge.ip)) {
    routes::DeleteIpv6InterfaceRoute(bridge.ip, loopback, "::/0");
  }
  // The carrier host routes of a Draxo tunnel the earlier run never stopped.
  RemoveJournalledCarrierRoutes(bridge.ip, bridge.registry);
  RemoveLeftProgramLane(bridge.ip);
  routes::RecoverDefaultGatewayRoute(bridge.ip, bridge.registry, bridge.policy.interfaceDns, DraxoTunnelFactsOf(bridge),
                                     log);
  if (system_dns::RestoreDnsOverride(bridge.registry, bridge.ip, bridge.policy.interfaceDns)) {
    log("startup: restored primary-adapter DNS left by a previous run");
  }

  // Only the vpn folder's copy of the tool is used here.
  const auto folder = VpnFolderPath(bridge);
  if (folder && wireGuardServiceMayExist(bridge)) {
    const std::string exe = platform::win::joinPath(*folder, "wireguard.exe");
    if (bridge.securedFiles.attributes(exe).error == 0) uninstallWireGuard(bridge, exe);
  }
  std::string error;
  if (!RemoveWireGuardConfig(bridge.securedFiles, bridge.commonAppData, &error)) {
    log("startup: WireGuard config cleanup failed: " + error);
  }
  RemoveLegacyTempConfig(bridge.securedFiles, log);
  // The proxy engine's configuration and the OpenVPN profile hold their servers' credentials.
  auto proxy = ProxyEngineContextOf(bridge);
  xray::RemoveXrayConfig(proxy);
  auto openvpnContext = OpenVpnContextOf(bridge);
  openvpn::RemoveOpenVpnProfile(openvpnContext);
  if (RemoveAwgService(AwgServicePortsOf(bridge), nullptr)) {
    RemoveAwgConfig(bridge.securedFiles, bridge.commonAppData, nullptr);
  }
}

// A tunnel of an outside tool that was up or going up when the runner shut down.
void takeDownTunnel(VpnBridge& bridge) {
  // OpenVPN's program goes first, its own way; the proxy engine's take-down would stop it too.
  if (bridge.activeProtocol == openvpn::kProtocol) {
    auto openvpnContext = OpenVpnContextOf(bridge);
    openvpn::StopOpenVpnAtShutdown(openvpnContext);
  }
  // A proxy engine's tunnel: its routes, its processes (up to 3 s each) and its client.
  auto proxy = ProxyEngineContextOf(bridge);
  proxy_adapter::TearDownProxyTunnel(proxy);
  hysteria::StopQuillonClient(bridge.hysteria.library);
  // Its DNS filters go too: they would otherwise hold name resolution to a gone adapter
  // until the process ends.
  auto context = WireGuardContextOf(bridge);
  wireguard::ReleaseRoutesAndDns(context);
  if (bridge.activeProtocol == wireguard::kProtocol) {
    const std::string exe = installedWireGuardExe(bridge);
    if (!exe.empty()) uninstallWireGuard(bridge, exe);
  }
}

void removeLeftovers(VpnBridge& bridge) {
  const BridgeLogSink log = bridge.log.sink();
  if (wireGuardServiceMayExist(bridge)) {
    const std::string exe = installedWireGuardExe(bridge);
    if (!exe.empty()) {
      log(std::string("Shutdown: removing leftover WireGuardTunnel$") + wireguard::kTunnelName);
      uninstallWireGuard(bridge, exe);
    }
  }
  std::string error;
  if (!RemoveWireGuardConfig(bridge.securedFiles, bridge.commonAppData, &error)) {
    log("WARNING: WireGuard config cleanup during shutdown failed: " + error);
  }
  auto openvpnContext = OpenVpnContextOf(bridge);
  openvpn::RemoveOpenVpnProfile(openvpnContext);
  bridge.dnsHardeningTask.RestoreDNSSync(bridge.policy, log);
  auto proxy = ProxyEngineContextOf(bridge);
  xray::RemoveXrayConfig(proxy);
  if (std::string message; !RemoveAwgService(AwgServicePortsOf(bridge), &message)) {
    log("WARNING: AWG service cleanup during shutdown failed: " + message);
  } else if (!RemoveAwgConfig(bridge.securedFiles, bridge.commonAppData, &error)) {
    log("WARNING: AWG config cleanup during shutdown failed: " + error);
  }
}

}  // namespace

std::unique_ptr<VpnBridge> InitVpnBridge(const BridgeContext& context) {
  auto bridge = std::make_unique<VpnBridge>(context);
  cleanUpEarlierRun(*bridge);
  return bridge;
}

void ShutdownVpnBridge(VpnBridge& bridge) {
  // A start blocked in the core returns once the core stops its operation.
  const owned_draxo::OperationPtr operation = owned_draxo::Lifecycle::cancelForShutdown(bridge);
  // Its callback takes engineLock: the queue goes before the lock is taken here.
  CloseHeldPlaceDeadline(bridge);
  const bool first = !bridge.workers.shuttingDown();
  bridge.workers.refuseNewWork();
  // A Hysteria handshake in flight holds its worker; stopping the client ends it.
  hysteria::StopHysteriaHandshake(bridge.hysteria, bridge.clock, bridge.sleep);
  std::unique_lock<std::mutex> engine;
  if (waitForWorkers(bridge, first ? time::Duration(kWorkerWaitLimit) : time::Duration::zero())) {
    // The pool's lock is released before engineLock is taken.
    engine = std::unique_lock(bridge.engineLock);
  } else {
    bridge.log.write("WARNING: VPN workers still running at shutdown; ending owned operations through the core");
    if (operation) owned_draxo::Lifecycle(bridge, operation).release();
    engine = takeEngineLockWithin(bridge, first ? time::Duration(kEngineLockGrace) : time::Duration::zero());
    if (!engine.owns_lock()) {
      // Undoing the tunnel beside the worker that holds it would race with it.
      bridge.log.write("WARNING: a VPN worker still holds the tunnel; shutdown leaves its clean-up undone");
      return;
    }
  }
  if (operation) owned_draxo::Lifecycle(bridge, operation).finishAtShutdown();
  GiveUpHeldDraxoPlace(bridge);
  bridge.children.StopEngineProcess(bridge.wstunnelProcess);
  // A Draxo tunnel is undone by its operation's own clean-up.
  if (!operation && bridge.engineState != 0) takeDownTunnel(bridge);
  removeLeftovers(bridge);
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
  if (!bridge->workers.waitIdleFor(std::chrono::milliseconds(0))) {
    // Destroying it would wait for that worker's thread, or free what the worker still uses:
    // the bridge stays allocated until the process ends.
    bridge->log.write("WARNING: a VPN worker never ended; the bridge is left to the end of the process");
    static_cast<void>(bridge.release());
    return;
  }
  bridge.reset();
}

}  // namespace korvel::runner
