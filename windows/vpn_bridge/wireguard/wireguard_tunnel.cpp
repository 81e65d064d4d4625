#include "windows/vpn_bridge/wireguard/wireguard_tunnel.h"

#include <vector>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/dns_policy/tunnel_adapter_dns.h"
#include "windows/vpn_bridge/protected/protected_paths.h"
#include "windows/vpn_bridge/protected/protected_storage.h"
#include "windows/vpn_bridge/protected/tool_folder_trust.h"
#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/routes/server_address.h"
#include "windows/vpn_bridge/tunnel_services/ipv6_rule.h"
#include "windows/vpn_bridge/tunnel_services/service_probes.h"
#include "windows/vpn_bridge/wireguard/endpoint_host.h"

namespace korvel::runner::wireguard {

namespace {

namespace win = platform::win;

void log(const WireGuardContext& c, const std::string& line) { c.tools.log(line); }

std::string vpnFolderText(const WireGuardContext& c) { return c.tools.vpnFolder.value_or(std::string()); }

std::string configPath(const WireGuardContext& c) { return WireGuardConfigPath(c.tools.commonAppData); }

// The engine whose tunnel is recorded in the bridge, when it is not WireGuard: its routes,
// DNS and record are not ours. A Draxo operation counts for as long as it is current, from
// its reservation until it drained, whether its protocol is recorded yet (or still) or not.
std::string anotherEngine(const WireGuardContext& c) {
  if (!c.activeProtocol.empty() && c.activeProtocol != kProtocol) return c.activeProtocol;
  if (c.draxoFacts().live()) return routes::kDraxoEngineProtocol;
  return {};
}

bool anotherEngineRecorded(const WireGuardContext& c) { return !anotherEngine(c).empty(); }

ChannelFailure anotherEngineFailure(const WireGuardContext& c) {
  return {ChannelErrorCode::connectFailed,
          "Another tunnel (" + anotherEngine(c) + ") is running; disconnect it before starting WireGuard"};
}

int runUninstall(WireGuardContext& c, const std::string& exe) {
  return c.tools.children.RunToolAndWait(exe, {"/uninstalltunnelservice", kTunnelName});
}

void recoverDefaultGateway(WireGuardContext& c) {
  routes::RecoverDefaultGatewayRoute(c.ip, c.registry, c.policy.interfaceDns, c.draxoFacts(), c.tools.log);
}

// The server's host route through the physical gateway, when the configuration names a
// server that resolves to IPv4 and there is a gateway. Its result is not looked at.
void addServerRoute(WireGuardContext& c, const std::string& config) {
  routes::PinServerHostRoute(c.ip, c.registry, c.names, EndpointHostFromConfig(config), c.serverRouteAddress);
}

void deleteServerRoute(WireGuardContext& c) { routes::UnpinServerHostRoute(c.ip, c.serverRouteAddress); }

void closeDnsFilterSession(WireGuardContext& c) { dns_policy::CloseTunnelDnsLimit(c.wfp, c.dnsPolicy); }

void forgetTunnel(WireGuardContext& c) {
  c.engineState = 0;
  c.activeProtocol.clear();
}

// DNS limited to the tunnel's adapter (replacing an earlier limit).
dns_policy::TunnelDnsLimit limitWireGuardDns(WireGuardContext& c, std::chrono::milliseconds adapterWait) {
  dns_policy::TunnelAdapterDnsPorts ports{.wfp = c.wfp,
                                          .ip = c.ip,
                                          .identity = c.identity,
                                          .clock = c.tools.probes.clock,
                                          .sleep = c.tools.probes.sleep,
                                          .log = c.tools.log};
  return dns_policy::LimitDnsToTunnelAdapter(ports, c.dnsPolicy, {kTunnelName, "WireGuard"}, adapterWait);
}

void applyIpv6Rule(WireGuardContext& c, const std::string& config, const char* operation) {
  if (ConfigCarriesRealIPv6(config)) {
    log(c, std::string(operation) + ": config carries real IPv6, not blocking");
  } else {
    c.policy.blackhole.BlockIpv6ViaLoopback(c.ip);
  }
}

std::string waitFailureMessage(const ServiceQueryResult& last) {
  if (!last.queried) return "Cannot verify WireGuard service startup: " + win::Win32ErrorText(last.error);
  if (!last.exists) return "WireGuard tunnel service was not created";
  return "WireGuard tunnel service did not reach RUNNING; state is " + ServiceStateName(last.state);
}

// Undoes a connect that got as far as the install: the service, the DNS filters, the file,
// the server route; the bridge is left disconnected.
ChannelFailure rollBack(WireGuardContext& c, const std::string& exe, const std::string& message) {
  log(c, "ERROR: " + message + "; rolling back");
  runUninstall(c, exe);
  closeDnsFilterSession(c);
  std::string error;
  if (!RemoveWireGuardConfig(c.tools.files, c.tools.commonAppData, &error)) {
    log(c, "WARNING: WireGuard config cleanup after rollback failed: " + error);
  }
  deleteServerRoute(c);
  forgetTunnel(c);
  return {ChannelErrorCode::connectFailed, message};
}

}  // namespace

void ReleaseRoutesAndDns(WireGuardContext& c) {
  deleteServerRoute(c);
  c.policy.blackhole.RemoveIpv6Blackhole(c.ip);
  c.dnsHardening.RestoreDNSSync(c.policy, c.tools.log);
  closeDnsFilterSession(c);
}

std::optional<ChannelFailure> WireGuardConnect(WireGuardContext& c, const std::string& config) {
  if (anotherEngineRecorded(c)) return anotherEngineFailure(c);
  recoverDefaultGateway(c);
  if (std::string message; !CheckAwgServiceIdle(c.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  c.openLog();
  log(c, "=== WireGuardConnect() ===");

  const std::string exe = FindWireGuardExe(c.tools.files, vpnFolderText(c));
  if (exe.empty()) {
    log(c, "ERROR: wireguard.exe not found (neither bundled nor official path)");
    return ChannelFailure{channel_error::kWireGuardMissing.code, std::string(channel_error::kWireGuardMissing.message)};
  }
  log(c, "using wireguard.exe: " + exe);

  const ServiceQueryResult old = QueryServiceState(c.tools.probes.services, kWireGuardServiceName);
  if (!old.queried || old.exists) {
    runUninstall(c, exe);
    c.tools.probes.sleep(kUninstallPause);
  }
  RemoveLegacyTempConfig(c.tools.files, c.tools.log);
  addServerRoute(c, config);

  const std::string path = configPath(c);
  const std::vector<std::uint8_t> bytes(config.begin(), config.end());
  if (std::string error; !WriteProtectedConfig(c.tools.files, path, bytes, &error)) {
    log(c, "ERROR: cannot write protected WireGuard config: " + error);
    deleteServerRoute(c);
    forgetTunnel(c);
    return ChannelFailure{ChannelErrorCode::configWriteFailed, error};
  }

  const int rc = c.tools.children.RunToolAndWait(exe, {"/installtunnelservice", path});
  if (rc != 0) {
    log(c, "ERROR: wireguard /installtunnelservice failed, rc=" + std::to_string(rc));
    return rollBack(c, exe, "wireguard.exe /installtunnelservice exited with code " + std::to_string(rc));
  }
  ServiceQueryResult last;
  if (!WaitForServiceRunning(c.tools.probes, kWireGuardServiceName, &last)) {
    return rollBack(c, exe, waitFailureMessage(last));
  }

  // A tunnel whose DNS could leave beside it is not reported up.
  switch (limitWireGuardDns(c, kAdapterWait)) {
    case dns_policy::TunnelDnsLimit::noAdapter:
      return rollBack(c, exe, "WireGuard adapter " + std::string(kTunnelName) + " did not appear within 5 s");
    case dns_policy::TunnelDnsLimit::refused:
      return rollBack(c, exe, "Could not limit DNS to the WireGuard tunnel");
    case dns_policy::TunnelDnsLimit::inForce:
      break;
  }
  applyIpv6Rule(c, config, "WireGuardConnect");
  c.engineState = 2;
  c.activeProtocol = kProtocol;
  log(c, "=== WireGuardConnect() done ===");
  return std::nullopt;
}

std::optional<ChannelFailure> WireGuardDisconnect(WireGuardContext& c) {
  if (std::string message; !CheckAwgServiceIdle(c.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  log(c, "=== WireGuardDisconnect() ===");
  const bool ours = !anotherEngineRecorded(c);
  if (ours) ReleaseRoutesAndDns(c);
  const std::string exe = FindWireGuardExe(c.tools.files, vpnFolderText(c));
  if (!exe.empty()) {
    runUninstall(c, exe);
    c.tools.probes.sleep(kUninstallPause);
  }
  if (std::string error; !RemoveWireGuardConfig(c.tools.files, c.tools.commonAppData, &error)) {
    log(c, "WARNING: WireGuard config cleanup on disconnect failed: " + error);
  }
  if (ours) forgetTunnel(c);
  log(c, "=== WireGuardDisconnect() done ===");
  return std::nullopt;
}

std::string WireGuardGetStatus(WireGuardContext& c) {
  const ServiceQueryResult state = QueryServiceState(c.tools.probes.services, kWireGuardServiceName);
  if (!state.queried) {
    log(c, "WireGuardGetStatus: cannot query WireGuardTunnel$" + std::string(kTunnelName) + ": " +
               win::Win32ErrorText(state.error));
    return "disconnected";
  }
  if (!state.exists) return "disconnected";
  switch (static_cast<win::ServiceState>(state.state)) {
    case win::ServiceState::startPending:
      return "connecting";
    case win::ServiceState::stopPending:
      return "disconnecting";
    case win::ServiceState::running:
      return "connected";
    default:
      return "disconnected";
  }
}

std::optional<ChannelFailure> WireGuardSetupRoutes(WireGuardContext& c, const std::string& config) {
  if (anotherEngineRecorded(c)) return anotherEngineFailure(c);
  recoverDefaultGateway(c);
  if (std::string message; !CheckAwgServiceIdle(c.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  c.openLog();
  log(c, "=== WireGuardSetupRoutes() ===");
  addServerRoute(c, config);
  // The tunnel is up already: its adapter is looked up once.
  limitWireGuardDns(c, std::chrono::milliseconds::zero());
  applyIpv6Rule(c, config, "WireGuardSetupRoutes");
  return std::nullopt;
}

void WireGuardCleanupRoutes(WireGuardContext& c) {
  log(c, "=== WireGuardCleanupRoutes() ===");
  if (!anotherEngineRecorded(c)) ReleaseRoutesAndDns(c);
}

}  // namespace korvel::runner::wireguard
