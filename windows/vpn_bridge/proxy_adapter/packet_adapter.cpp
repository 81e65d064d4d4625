#include "windows/vpn_bridge/proxy_adapter/packet_adapter.h"

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/protected/tool_folder_trust.h"
#include "windows/vpn_bridge/routes/adapter_setup.h"
#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/other_vpn_routes.h"
#include "windows/vpn_bridge/routes/server_address.h"

namespace korvel::runner::proxy_adapter {

namespace {

namespace win = platform::win;

std::string step(const PacketAdapterStart& start, int offset, const char* suffix, const std::string& text) {
  return "step" + std::to_string(start.firstStep + offset) + suffix + ": " + text;
}

// An old adapter process is ended before a new one takes its place.
void endOldAdapterProcess(PacketAdapterContext& c) {
  if (!c.adapterProcess) return;
  c.children.StopEngineProcess(c.adapterProcess);
}

// Undoes a bring-up that failed after tun2socks started: what it added, the adapter's
// process, the engine; the bridge is disconnected.
ChannelFailure failStarted(PacketAdapterContext& c, const PacketAdapterStart& start, const std::string& message) {
  c.log("ERROR: " + message + "; rolling back");
  RemoveAdapterDefaultRoute(c);
  RemoveOtherVpnRangeRoutes(c);
  RemoveServerHostRoutes(c);
  c.children.StopEngineProcess(c.adapterProcess);
  if (start.undoEngine) start.undoEngine();
  c.engineState = 0;
  return {ChannelErrorCode::connectFailed, message};
}

// Waits for the adapter while tun2socks runs. 0 when it did not appear or tun2socks ended;
// `exitCode` then holds the code it ended with.
win::InterfaceLuid awaitAdapter(PacketAdapterContext& c, std::optional<std::uint32_t>& exitCode) {
  const auto deadline = c.clock.now() + kAdapterWait;
  for (;;) {
    const auto code = c.children.ExitCodeOf(*c.adapterProcess);
    if (code.ok && code.exitCode != win::kStillActive) {
      exitCode = code.exitCode;
      return 0;
    }
    if (const auto luid = routes::ResolveInterfaceLuid(c.ip, kAdapterName)) return luid;
    if (c.clock.now() >= deadline) return 0;
    c.sleep(kAdapterPoll);
  }
}

void addServerRoutes(PacketAdapterContext& c, const PacketAdapterStart& start) {
  const std::string gateway = routes::DetectDefaultGatewayText(c.ip, c.registry);
  if (start.serverHost.empty() || gateway.empty()) return;
  const std::string server = routes::ResolveServerIpv4(c.names, start.serverHost);
  if (!server.empty()) {
    c.serverRouteAddress = server;
    routes::AddRouteViaGateway(c.ip, server + "/32", gateway, kRouteMetric);
  }
  if (!start.furtherHosts) return;
  c.extraRouteAddresses.clear();
  for (const auto& host : *start.furtherHosts) {
    if (host == start.serverHost) continue;
    const std::string address = routes::ResolveServerIpv4(c.names, host);
    if (address.empty() || address == server) continue;
    c.extraRouteAddresses.push_back(address);
    routes::AddRouteViaGateway(c.ip, address + "/32", gateway, kRouteMetric);
  }
}

}  // namespace

std::optional<ChannelFailure> StartPacketAdapter(PacketAdapterContext& c, const PacketAdapterStart& start) {
  const std::string exe = BundledToolPath(c.files, c.vpnFolder, kAdapterExe);
  if (exe.empty()) {
    if (start.undoEngine) start.undoEngine();
    c.engineState = 0;
    return ChannelFailure{ChannelErrorCode::missingBinary,
                          std::string(kAdapterExe) + " not found in " + c.vpnFolder.value_or(std::string())};
  }
  endOldAdapterProcess(c);

  c.log(step(start, 0, "", "launching tun2socks"));
  const std::vector<std::string> arguments{"-device", "tun://wintun", "-proxy",
                                           "socks5://127.0.0.1:" + std::to_string(start.socksPort), "-loglevel",
                                           "debug"};
  auto launched = c.children.StartEngineProcess(exe, arguments, c.vpnFolder.value_or(std::string()));
  if (!launched.process) {
    c.log("ERROR: CreateProcess for tun2socks failed, err=" + std::to_string(launched.error));
    if (start.undoEngine) start.undoEngine();
    c.engineState = 0;
    return ChannelFailure{ChannelErrorCode::launchFailed, "Failed to start tun2socks.exe"};
  }
  c.adapterProcess = std::move(launched.process);

  c.log(step(start, 1, "", "waiting 3s for wintun interface"));
  std::optional<std::uint32_t> exitCode;
  const win::InterfaceLuid adapter = awaitAdapter(c, exitCode);
  if (exitCode) {
    c.log("ERROR: tun2socks exited prematurely, code=" + std::to_string(*exitCode));
    return failStarted(c, start, "tun2socks.exe exited prematurely with code " + std::to_string(*exitCode));
  }
  if (adapter == 0) {
    return failStarted(c, start, "Adapter " + std::string(kAdapterName) + " did not appear within 3 s");
  }

  c.log(step(start, 2, "", "configuring wintun (IP Helper address + mtu)"));
  routes::SetInterfaceIpv4Address(c.ip, adapter, kAdapterAddress, kAdapterPrefixLength);
  routes::SetInterfaceMtuAndMetric(c.ip, adapter, kAdapterMtu, kRouteMetric);

  c.log(step(start, 3, "", "detecting gateway + resolving server"));
  addServerRoutes(c, start);

  c.log(step(start, 4, "", "adding default route via wintun"));
  routes::DeleteRecordedRoutes(c.ip, c.otherVpnRangeRoutes);
  c.otherVpnRangeRoutes = routes::AddPrivateRangeRoutesViaOtherVpns(c.ip, adapter);
  if (const auto error = routes::AddInterfaceRoute(c.ip, adapter, kDefaultRoute, "", kRouteMetric); error != 0) {
    return failStarted(c, start, "Could not add the default route via " + std::string(kAdapterName) + ": " +
                                     win::Win32ErrorText(error));
  }

  c.log(step(start, 4, "b", "blocking IPv6 (no IPv6 tunnel support)"));
  c.policy.blackhole.BlockIpv6ViaLoopback(c.ip);

  c.log(step(start, 5, "", "scheduling primary-adapter DNS hardening (background)"));
  c.dnsHardening.Start(c.policy, start.hardeningDoneLine, c.log);

  c.engineState = 2;
  return std::nullopt;
}

win::InterfaceLuid RemoveAdapterDefaultRoute(PacketAdapterContext& c) {
  const win::InterfaceLuid adapter = routes::ResolveInterfaceLuid(c.ip, kAdapterName);
  if (adapter != 0) routes::DeleteInterfaceRoute(c.ip, adapter, kDefaultRoute, "");
  return adapter;
}

void RemoveOtherVpnRangeRoutes(PacketAdapterContext& c) {
  routes::DeleteRecordedRoutes(c.ip, c.otherVpnRangeRoutes);
  c.otherVpnRangeRoutes.clear();
}

void RemoveServerHostRoutes(PacketAdapterContext& c) {
  for (const auto& address : c.extraRouteAddresses) routes::DeleteRoutesByPrefix(c.ip, address + "/32");
  c.extraRouteAddresses.clear();
  routes::UnpinServerHostRoute(c.ip, c.serverRouteAddress);
}

void StopProxyProcesses(PacketAdapterContext& c) { c.children.StopEngineProcesses(c.adapterProcess, c.engineProcess); }

}  // namespace korvel::runner::proxy_adapter
