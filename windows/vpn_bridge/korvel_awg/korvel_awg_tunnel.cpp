#include "windows/vpn_bridge/korvel_awg/korvel_awg_tunnel.h"

#include <cstdint>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/text/utf_conversion.h"
#include "windows/vpn_bridge/dns_policy/tunnel_adapter_dns.h"
#include "windows/vpn_bridge/protected/protected_paths.h"
#include "windows/vpn_bridge/protected/protected_storage.h"
#include "windows/vpn_bridge/tunnel_services/ipv6_rule.h"
#include "windows/vpn_bridge/tunnel_services/service_probes.h"

namespace korvel::runner::korvel_awg {

namespace {

namespace win = platform::win;

void log(const KorvelAwgContext& c, const std::string& line) {
  if (c.tools.log) c.tools.log(line);
}

// The engine whose tunnel is recorded in the bridge, when it is not this one: its record,
// DNS filters and IPv6 rule are not ours. A disconnected record whose name was left behind
// does not count; a Draxo operation counts for as long as it is current.
bool anotherEngineRecorded(const KorvelAwgContext& c) {
  if (c.engineState != 0 && !c.activeProtocol.empty() && c.activeProtocol != kProtocol) return true;
  return c.draxoFacts().live();
}

// The record names this engine or none: a disconnect or status speaks for the bridge.
bool recordIsOurs(const KorvelAwgContext& c) {
  return (c.activeProtocol.empty() || c.activeProtocol == kProtocol) && !c.draxoFacts().live();
}

void resetBridge(KorvelAwgContext& c) {
  c.engineState = 0;
  c.activeProtocol.clear();
}

void closeDnsLimit(KorvelAwgContext& c) { dns_policy::CloseTunnelDnsLimit(c.wfp, c.dnsPolicy); }

ChannelFailure fail(KorvelAwgContext& c, ChannelErrorCode code, std::string message) {
  log(c, "ERROR: " + message);
  return {code, std::move(message)};
}

std::string serviceName() { return win::strictUtf8FromUtf16(kAwgServiceName); }

// The bridge follows a service that is still there: connected while it runs.
void followService(KorvelAwgContext& c) {
  const ServiceQueryResult state = QueryServiceState(c.tools.probes.services, kAwgServiceName);
  const bool running = state.queried && state.exists && state.state == win::code(win::ServiceState::running);
  c.engineState = running ? 2 : 3;
  c.activeProtocol = kProtocol;
}

std::string waitFailureMessage(const ServiceQueryResult& last) {
  if (!last.queried) return "Cannot verify AWG service startup: " + win::Win32ErrorText(last.error);
  if (!last.exists) return "AWG tunnel service was not created";
  return "AWG tunnel service did not reach RUNNING; state is " + ServiceStateName(last.state);
}

// DNS limited to the tunnel's adapter; empty, or why it could not be.
std::string limitDns(KorvelAwgContext& c) {
  dns_policy::TunnelAdapterDnsPorts ports{.wfp = c.wfp,
                                          .ip = c.ip,
                                          .identity = c.identity,
                                          .clock = c.tools.probes.clock,
                                          .sleep = c.tools.probes.sleep,
                                          .log = c.tools.log};
  switch (dns_policy::LimitDnsToTunnelAdapter(ports, c.dnsPolicy, {kAwgTunnelName, "AWG"}, kAdapterWait)) {
    case dns_policy::TunnelDnsLimit::inForce:
      return {};
    case dns_policy::TunnelDnsLimit::noAdapter:
      return "AWG adapter " + std::string(kAwgTunnelName) + " did not appear within 5 s";
    case dns_policy::TunnelDnsLimit::refused:
      break;
  }
  return "Could not limit DNS to the AWG tunnel";
}

// Installs the service from the written file and waits until it carries the tunnel; empty,
// or why it did not.
std::string installAndStart(KorvelAwgContext& c, const std::string& exe, const std::string& path) {
  int exitCode = -1;
  std::string toolMessage;
  if (!RunAwgTool(c.tools.children, exe, {"/installtunnelservice", path}, kAwgToolTimeout, &exitCode,
                  &toolMessage)) {
    return toolMessage;
  }
  if (exitCode != 0) {
    return "amneziawg.exe /installtunnelservice exited with code " +
           std::to_string(static_cast<std::uint32_t>(exitCode));
  }
  ServiceQueryResult last;
  if (!WaitForServiceRunning(c.tools.probes, kAwgServiceName, &last)) return waitFailureMessage(last);
  return limitDns(c);
}

// Takes a failed start back: the service, then its file and DNS filters. When the service
// stays, the bridge keeps the tunnel as the service is and the message says so.
ChannelFailure rollBack(KorvelAwgContext& c, std::string message) {
  std::string rollbackMessage;
  if (RemoveAwgService(c.tools, &rollbackMessage)) {
    closeDnsLimit(c);
    std::string ignored;
    RemoveAwgConfig(c.tools.files, c.tools.commonAppData, &ignored);
    resetBridge(c);
  } else {
    closeDnsLimit(c);
    followService(c);
    message += "; rollback failed: " + rollbackMessage;
  }
  return fail(c, ChannelErrorCode::connectFailed, std::move(message));
}

void applyIpv6Rule(KorvelAwgContext& c, const std::string& config) {
  if (ConfigCarriesRealIPv6(config)) {
    log(c, "KorvelConnect: config carries real IPv6, not blocking");
  } else {
    c.policy.blackhole.BlockIpv6ViaLoopback(c.ip);
  }
}

}  // namespace

std::optional<ChannelFailure> KorvelConnect(KorvelAwgContext& c, const std::string& config) {
  routes::RecoverDefaultGatewayRoute(c.ip, c.registry, c.policy.interfaceDns, c.draxoFacts(), c.tools.log);
  c.openLogAndRestartClock();
  log(c, "=== KorvelConnect() ===");
  if (config.empty()) return fail(c, ChannelErrorCode::invalidConfig, "AmneziaWG configuration is empty");
  if (anotherEngineRecorded(c)) {
    return fail(c, ChannelErrorCode::vpnActive, "Another VPN protocol is already active");
  }
  // A filter session of an earlier start of ours goes; the new start makes its own.
  closeDnsLimit(c);
  const std::string exe = AwgExePath(c.tools.files, c.tools.vpnFolder);
  if (exe.empty()) {
    return fail(c, ChannelErrorCode::missingBinary,
                EngineNotOnThisSystem("Obfuscated WireGuard",
                                      "verified amneziawg.exe is missing from the application's vpn folder"));
  }

  c.engineState = 1;
  c.activeProtocol = kProtocol;
  if (std::string message; !RemoveAwgService(c.tools, &message)) {
    resetBridge(c);
    return fail(c, ChannelErrorCode::staleService, message);
  }
  if (std::string message; !RemoveAwgConfig(c.tools.files, c.tools.commonAppData, &message)) {
    resetBridge(c);
    return fail(c, ChannelErrorCode::configCleanupFailed, message);
  }
  const std::string path = AwgConfigPath(c.tools.commonAppData);
  const std::vector<std::uint8_t> bytes(config.begin(), config.end());
  if (std::string message; !WriteProtectedConfig(c.tools.files, path, bytes, &message)) {
    resetBridge(c);
    return fail(c, ChannelErrorCode::configWriteFailed, message);
  }

  if (std::string failure = installAndStart(c, exe, path); !failure.empty()) {
    return rollBack(c, std::move(failure));
  }
  applyIpv6Rule(c, config);
  c.engineState = 2;
  c.activeProtocol = kProtocol;
  log(c, "=== KorvelConnect() done: service RUNNING ===");
  return std::nullopt;
}

std::optional<ChannelFailure> KorvelDisconnect(KorvelAwgContext& c) {
  c.openLogAndRestartClock();
  log(c, "=== KorvelDisconnect() ===");
  const bool owns = recordIsOurs(c);
  if (owns) {
    c.engineState = 3;
    c.activeProtocol = kProtocol;
  }
  std::string message;
  if (!RemoveAwgService(c.tools, &message)) {
    if (owns) followService(c);
    return fail(c, ChannelErrorCode::disconnectFailed, message);
  }
  std::string fileError;
  const bool fileGone = RemoveAwgConfig(c.tools.files, c.tools.commonAppData, &fileError);
  if (owns) {
    closeDnsLimit(c);
    c.policy.blackhole.RemoveIpv6Blackhole(c.ip);
    resetBridge(c);
  }
  if (!fileGone) return fail(c, ChannelErrorCode::configCleanupFailed, fileError);
  log(c, "=== KorvelDisconnect() done: service absent ===");
  return std::nullopt;
}

std::variant<std::string, ChannelFailure> KorvelGetStatus(KorvelAwgContext& c) {
  const ServiceQueryResult state = QueryServiceState(c.tools.probes.services, kAwgServiceName);
  if (!state.queried) {
    return ChannelFailure{ChannelErrorCode::serviceQueryFailed,
                          "Cannot query " + serviceName() + ": " + win::Win32ErrorText(state.error)};
  }
  std::string text = "disconnected";
  int engineState = 0;
  if (state.exists) {
    switch (static_cast<win::ServiceState>(state.state)) {
      case win::ServiceState::startPending:
      case win::ServiceState::continuePending:
        text = "connecting";
        engineState = 1;
        break;
      case win::ServiceState::stopPending:
      case win::ServiceState::pausePending:
        text = "disconnecting";
        engineState = 3;
        break;
      case win::ServiceState::running:
        text = "connected";
        engineState = 2;
        break;
      default:
        break;
    }
  }
  if (recordIsOurs(c)) {
    if (state.exists) {
      c.activeProtocol = kProtocol;
      c.engineState = engineState;
    } else {
      resetBridge(c);
    }
  }
  return text;
}

}  // namespace korvel::runner::korvel_awg
