#include "windows/vpn_bridge/openvpn/openvpn_tunnel.h"

#include <vector>

#include "platform/win/files/path_text.h"
#include "windows/vpn_bridge/openvpn/remote_host.h"
#include "windows/vpn_bridge/protected/protected_paths.h"
#include "windows/vpn_bridge/protected/protected_storage.h"
#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/server_address.h"
#include "windows/vpn_bridge/tunnel_services/ipv6_rule.h"

namespace korvel::runner::openvpn {

namespace {

namespace win = platform::win;

void log(const OpenVpnContext& c, const std::string& line) { c.tools.log(line); }

// The vpn folder's file `name`; empty without a vpn folder.
std::string toolPath(const OpenVpnContext& c, std::string_view name) {
  return c.tools.vpnFolder ? win::joinPath(*c.tools.vpnFolder, name) : std::string();
}

// Whether the file is there; an entry that cannot be read counts as missing.
bool exists(const OpenVpnContext& c, const std::string& path) {
  return !path.empty() && c.tools.files.attributes(path).error == 0;
}

std::string profilePath(const OpenVpnContext& c) { return OpenVpnConfigPath(c.tools.commonAppData); }

std::string anotherEngine(const OpenVpnContext& c) {
  if (!c.activeProtocol.empty() && c.activeProtocol != kProtocol) return c.activeProtocol;
  if (c.draxoFacts().live()) return routes::kDraxoEngineProtocol;
  return {};
}

void closeDnsFilterSession(OpenVpnContext& c) {
  if (c.wfp != nullptr && c.dnsPolicy.dnsFilterSession) dns_policy::CloseDnsFilterSession(*c.wfp, c.dnsPolicy);
}

void addServerRoute(OpenVpnContext& c, const std::string& profile) {
  routes::PinServerHostRoute(c.ip, c.registry, c.names, ReadOpenVpnRemoteHost(profile), c.serverRouteAddress);
}

void deleteServerRoute(OpenVpnContext& c) { routes::UnpinServerHostRoute(c.ip, c.serverRouteAddress); }

void deleteAdapter(OpenVpnContext& c) {
  const std::string tapctl = toolPath(c, kAdapterToolName);
  if (exists(c, tapctl)) c.tools.children.RunToolAndWait(tapctl, {"delete", kAdapterName});
}

// The profile holds the server's credentials: it does not outlive the tunnel.
void removeProfile(OpenVpnContext& c, const char* when) {
  if (std::string error; !RemoveProtectedConfig(c.tools.files, profilePath(c), &error)) {
    log(c, std::string("WARNING: OpenVPN profile cleanup ") + when + " failed: " + error);
  }
}

void stopProgram(OpenVpnContext& c) { c.tools.children.StopEngineProcess(c.engineProcess); }

void forgetTunnel(OpenVpnContext& c) {
  c.engineState = 0;
  c.activeProtocol.clear();
}

// Undoes a connect that got past its checks: the program, the server route, the adapter
// and the profile; the bridge is left disconnected.
ChannelFailure rollBack(OpenVpnContext& c, ChannelFailure failure) {
  stopProgram(c);
  deleteServerRoute(c);
  deleteAdapter(c);
  removeProfile(c, "after a failed connect");
  forgetTunnel(c);
  return failure;
}

// A connect finding its own tunnel still recorded (a connect that threw, or one up) takes
// it down first.
void replaceOwnTunnel(OpenVpnContext& c) {
  deleteServerRoute(c);
  c.policy.blackhole.RemoveIpv6Blackhole(c.ip);
  c.dnsHardening.RestoreDNSSync(c.policy, c.tools.log);
  stopProgram(c);
}

void makeAdapter(OpenVpnContext& c) {
  const std::string tapctl = toolPath(c, kAdapterToolName);
  if (!exists(c, tapctl)) {
    log(c, "WARNING: tapctl.exe not found; OpenVPN will try to auto-create adapter (likely to fail on systems "
           "without OpenVPN service)");
    return;
  }
  log(c, "ovpn step3a: tapctl delete (stale adapter)");
  c.tools.children.RunToolAndWait(tapctl, {"delete", kAdapterName});
  log(c, "ovpn step3a: tapctl create");
  const int created = c.tools.children.RunToolAndWait(tapctl, {"create", "--hwid", kAdapterHardwareId, "--name", kAdapterName});
  if (created != 0) {
    log(c, "WARNING: tapctl create returned " + std::to_string(created) + "; OpenVPN may fail to open wintun adapter");
  }
}

// The program's exit code once it ended; nullopt while it runs (or when it cannot be read).
std::optional<std::uint32_t> endedWith(OpenVpnContext& c) {
  const auto exit = c.tools.children.ExitCodeOf(*c.engineProcess);
  if (!exit.ok || exit.exitCode == win::kStillActive) return std::nullopt;
  return exit.exitCode;
}

bool logReportsNegotiated(OpenVpnContext& c, const std::string& logPath) {
  const auto read = c.files.readUpTo(logPath, kLogReadLimit);
  if (read.error != win::FileError::none) return false;
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  return text.find(kNegotiatedLine) != std::string_view::npos;
}

enum class Negotiation { done, ended, timedOut };

// Looks at the program and its log until it reports the tunnel negotiated, ends, or the
// limit passes. `code` is the exit code of an ended program.
Negotiation awaitNegotiation(OpenVpnContext& c, const std::string& logPath, std::uint32_t& code) {
  const auto& clock = c.tools.probes.clock;
  const auto deadline = clock.now() + kNegotiationLimit;
  for (;;) {
    const bool reported = logReportsNegotiated(c, logPath);
    // An end is looked at after the log: a program that reported and then ended is no tunnel.
    if (const auto ended = endedWith(c)) {
      code = *ended;
      return Negotiation::ended;
    }
    if (reported) return Negotiation::done;
    if (clock.now() >= deadline) return Negotiation::timedOut;
    c.tools.probes.sleep(kNegotiationPoll);
  }
}

}  // namespace

std::optional<ChannelFailure> OpenVPNConnect(OpenVpnContext& c, const std::string& profile) {
  // Checked first: the DNS filters of another engine's tunnel are its own.
  if (const std::string other = anotherEngine(c); !other.empty()) {
    return ChannelFailure{ChannelErrorCode::connectFailed,
                          "Another tunnel (" + other + ") is running; disconnect it before starting OpenVPN"};
  }
  closeDnsFilterSession(c);
  routes::RecoverDefaultGatewayRoute(c.ip, c.registry, c.policy.interfaceDns, c.draxoFacts(), c.tools.log);
  if (std::string message; !CheckAwgServiceIdle(c.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  c.openLog();
  log(c, "=== OpenVPNConnect() ===");
  if (c.engineState != 0) replaceOwnTunnel(c);
  c.engineState = 1;
  c.activeProtocol = std::string(kProtocol);

  const std::string program = toolPath(c, kProgramName);
  if (!exists(c, program)) {
    log(c, "ERROR: openvpn.exe not found at " + program);
    forgetTunnel(c);
    return ChannelFailure{ChannelErrorCode::missingBinary,
                          "openvpn.exe not found in " + c.tools.vpnFolder.value_or(std::string()) +
                              ". Download OpenVPN Community 2.6+ for Windows and copy openvpn.exe (and "
                              "dependencies) into the vpn/ subfolder."};
  }
  const std::string path = profilePath(c);
  const std::vector<std::uint8_t> bytes(profile.begin(), profile.end());
  if (std::string error; !WriteProtectedConfig(c.tools.files, path, bytes, &error)) {
    log(c, "ERROR: cannot write protected OpenVPN profile: " + error);
    // The folders the write made go too.
    removeProfile(c, "after a failed write");
    forgetTunnel(c);
    return ChannelFailure{ChannelErrorCode::configWriteFailed, error};
  }

  log(c, "ovpn step2: detect gateway + resolve remote");
  addServerRoute(c, profile);
  makeAdapter(c);

  // A log left by an earlier run could report a negotiation this run never made.
  const std::string logPath = toolPath(c, kLogName);
  if (const auto removed = c.files.remove(logPath);
      removed != win::FileError::none && removed != win::FileError::notFound) {
    log(c, "ERROR: cannot clear the earlier openvpn.log");
    return rollBack(c, {ChannelErrorCode::connectFailed, "Cannot clear the earlier openvpn.log in the vpn folder."});
  }

  log(c, "ovpn step3b: launching openvpn.exe");
  // "--script-security 1" after the profile overrides whatever the profile says (openvpn
  // takes the last setting): the program runs none of the profile's scripts, whichever
  // way a profile might have got past the app's check.
  auto started = c.tools.children.StartEngineProcess(program,
                                                     {"--config", path, "--script-security", "1", "--windows-driver",
                                                      "wintun", "--dev-node", kAdapterName, "--log", logPath, "--verb",
                                                      "3"},
                                                     *c.tools.vpnFolder);
  if (!started.process) {
    log(c, "ERROR: Failed to launch openvpn.exe");
    return rollBack(c, {ChannelErrorCode::launchFailed, "Failed to launch openvpn.exe"});
  }
  c.engineProcess = std::move(started.process);

  log(c, "ovpn step4: waiting up to " + std::to_string(kNegotiationLimit.count() / 1000) +
             "s for tunnel negotiation");
  std::uint32_t code = 0;
  switch (awaitNegotiation(c, logPath, code)) {
    case Negotiation::ended:
      log(c, "ERROR: openvpn.exe exited prematurely, code=" + std::to_string(code) + " \u2014 check openvpn.log");
      return rollBack(c, {ChannelErrorCode::connectFailed, "OpenVPN process exited prematurely. Check openvpn.log."});
    case Negotiation::timedOut:
      log(c, "ERROR: openvpn.exe did not report the tunnel negotiated in time \u2014 check openvpn.log");
      return rollBack(c, {ChannelErrorCode::connectFailed,
                          "OpenVPN did not negotiate the tunnel within " +
                              std::to_string(kNegotiationLimit.count() / 1000) + " s. Check openvpn.log."});
    case Negotiation::done:
      break;
  }

  if (ConfigCarriesRealIPv6(profile)) {
    log(c, "ovpn step4b: config carries real IPv6, not blocking");
  } else {
    log(c, "ovpn step4b: blocking IPv6 (no IPv6 tunnel support)");
    c.policy.blackhole.BlockIpv6ViaLoopback(c.ip);
  }
  log(c, "ovpn step5: scheduling primary-adapter DNS hardening (background)");
  c.dnsHardening.Start(c.policy, system_dns::kOpenVpnHardeningDoneLine, c.tools.log);
  c.engineState = 2;
  log(c, "=== OpenVPNConnect() done: kConnected ===");
  return std::nullopt;
}

std::optional<ChannelFailure> OpenVPNDisconnect(OpenVpnContext& c) {
  if (std::string message; !CheckAwgServiceIdle(c.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  log(c, "=== OpenVPNDisconnect() ===");
  const bool ours = anotherEngine(c).empty();
  if (ours) {
    c.engineState = 3;
    deleteServerRoute(c);
    c.policy.blackhole.RemoveIpv6Blackhole(c.ip);
    c.dnsHardening.RestoreDNSSync(c.policy, c.tools.log);
    stopProgram(c);
  }
  deleteAdapter(c);
  removeProfile(c, "on disconnect");
  if (ours) forgetTunnel(c);
  log(c, "=== OpenVPNDisconnect() done ===");
  return std::nullopt;
}

std::string OpenVpnStatus(OpenVpnContext& c) {
  if (c.activeProtocol != kProtocol) return "disconnected";
  switch (c.engineState) {
    case 1:
      return "connecting";
    case 2:
      // A tunnel whose program ended is down, whatever the record says.
      if (!c.engineProcess || endedWith(c)) return "disconnected";
      return "connected";
    case 3:
      return "disconnecting";
    default:
      return "disconnected";
  }
}

void RemoveOpenVpnProfile(OpenVpnContext& c) { removeProfile(c, "during clean-up"); }

void StopOpenVpnAtShutdown(OpenVpnContext& c) {
  stopProgram(c);
  deleteAdapter(c);
}

}  // namespace korvel::runner::openvpn
