/*
 * Connects, disconnects and reports a tunnel that needs two processes, the engine and the packet
 * adapter. A connect confines and checks the configuration, records the tunnel, writes the file,
 * starts the engine, waits for its SOCKS port and then starts the adapter. The shared state is
 * engineState, activeProtocol and the process handles, all reached through the context;
 * activeProtocol decides whether a recorded tunnel belongs to this code. Failures after the
 * recording are undone through failConnect, while disconnect and status use takeDown.
 */
#include "windows/vpn_bridge/xray/xray_tunnel.h"

#include <vector>

#include "platform/win/process/process_port.h"
#include "windows/vpn_bridge/protected/protected_paths.h"
#include "windows/vpn_bridge/protected/protected_storage.h"
#include "windows/vpn_bridge/protected/tool_folder_trust.h"
#include "windows/vpn_bridge/system_dns/dns_hardening.h"
#include "windows/vpn_bridge/xray/xray_config.h"
#include "windows/vpn_bridge/xray/xray_confinement.h"
#include "windows/vpn_bridge/xray/xray_protocols.h"

namespace korvel::runner::xray {

namespace {

namespace win = platform::win;
using proxy_adapter::ProxyEngineContext;

bool ours(std::string_view protocol) { return IsXrayProtocol(protocol); }

void log(XrayContext& c, const std::string& line) { c.engine.adapter.log(line); }

// Writing, launching and removing all take the path from here, so they mean the same file.
std::string configPath(const ProxyEngineContext& c) { return XrayConfigPath(c.tools.commonAppData); }

// A connect that failed after it recorded the tunnel: the engine, its file and its record go.
ChannelFailure failConnect(XrayContext& c, ChannelFailure failure) {
  auto& a = c.engine.adapter;
  // The engine stops before its file goes, since Windows can refuse to delete a file that a
  // process holds open. After a failed write or launch there may be no process yet.
  a.children.StopEngineProcess(a.engineProcess);
  RemoveXrayConfig(c.engine);
  a.engineState = 0;
  c.engine.activeProtocol.clear();
  return failure;
}

ChannelFailure failConnect(XrayContext& c, const ChannelError& error) {
  return failConnect(c, ChannelFailure{error.code, std::string(error.message)});
}

// Probes the listener at once, then every half second, until the deadline. nullopt: it
// accepted. Otherwise the connect's answer: xray.exe refused the configuration as one it
// does not support, or the listener never accepted (xray.exe ended otherwise, or the
// deadline passed).
std::optional<ChannelError> awaitSocksListener(XrayContext& c, int port) {
  auto& a = c.engine.adapter;
  const auto deadline = a.clock.now() + kSocksWait;
  for (;;) {
    // The probe comes before the exit and deadline checks, so even an expired wait has tried the
    // port once. With instant probes, 15000 ms at 500 ms steps gives 31 tries, the last at the
    // deadline itself.
    if (c.loopback != nullptr && c.loopback->accepts(static_cast<std::uint16_t>(port))) return std::nullopt;
    const auto exit = a.children.ExitCodeOf(*a.engineProcess);
    // An exit code that cannot be read counts as still running, and the wait goes on until the
    // deadline.
    if (exit.ok && exit.exitCode != win::kStillActive) {
      log(c, "ERROR: xray.exe exited while starting, code=" + std::to_string(exit.exitCode));
      if (exit.exitCode == kXrayUnsupportedExit) return channel_error::kXrayConfigUnsupported;
      return channel_error::kXrayTimeout;
    }
    if (a.clock.now() >= deadline) return channel_error::kXrayTimeout;
    a.sleep(kSocksPoll);
  }
}

// No process, or a failed query, counts as not ended, so XrayGetStatus takes a tunnel down only on
// a definite exit code.
bool processEnded(XrayContext& c, std::unique_ptr<win::ProcessHandle>& process) {
  if (!process) return false;
  const auto exit = c.engine.adapter.children.ExitCodeOf(*process);
  return exit.ok && exit.exitCode != win::kStillActive;
}

// Leaves engineState and activeProtocol alone; the callers reset them afterwards.
void takeDown(XrayContext& c) {
  proxy_adapter::TearDownProxyTunnel(c.engine);
  RemoveXrayConfig(c.engine);
}

}  // namespace

void RemoveXrayConfig(ProxyEngineContext& c) {
  std::string error;
  // A failed removal is only logged, so it never stops a disconnect or replaces the error a failed
  // connect returns.
  if (!RemoveProtectedConfig(c.tools.files, configPath(c), &error)) {
    c.adapter.log("WARNING: Xray config cleanup failed: " + error);
  }
}

std::optional<ChannelFailure> XrayConnect(XrayContext& c, const std::string& config, const std::string& protocol) {
  if (!ours(protocol)) {
    return ChannelFailure{channel_error::kUnsupportedXrayProtocol.code,
                          std::string(channel_error::kUnsupportedXrayProtocol.message)};
  }
  if (config.empty()) {
    return ChannelFailure{channel_error::kEmptyXrayConfig.code, std::string(channel_error::kEmptyXrayConfig.message)};
  }
  // The engine gets the confined document, never the text as sent.
  const std::optional<std::string> confined = ConfineXrayConfig(config, c.maxConfigBytes);
  // The facts come from the confined text, so the port and servers used below are those the engine
  // is given. A failure in either step ends in the same error.
  const auto facts = confined ? ReadXrayConfig(*confined, c.maxConfigBytes) : std::nullopt;
  if (!facts) return ChannelFailure{ChannelErrorCode::invalidConfig, "Xray config is not a JSON object"};

  auto& a = c.engine.adapter;
  const auto undoOwn = [&c] { RemoveXrayConfig(c.engine); };
  // Nothing is recorded yet, so a refusal returns directly, without failConnect.
  if (auto refused = proxy_adapter::BeginProxyConnect(c.engine, ours, "Xray", undoOwn)) return refused;

  // From here on the tunnel is recorded, and a plain return on failure would leave this state and
  // the protocol name behind; failConnect clears both.
  a.engineState = 1;
  c.engine.activeProtocol = protocol;
  c.engine.openLogAndRestartClock();
  log(c, "=== Connect() called, protocol=" + protocol + " ===");

  const std::vector<std::uint8_t> bytes(confined->begin(), confined->end());
  if (std::string error; !WriteProtectedConfig(c.engine.tools.files, configPath(c.engine), bytes, &error)) {
    log(c, "ERROR: cannot write protected Xray config: " + error);
    return failConnect(c, ChannelFailure{ChannelErrorCode::configWriteFailed, error});
  }
  const std::string exe = BundledToolPath(c.engine.tools.files, a.vpnFolder, kXrayExe);
  if (exe.empty()) {
    return failConnect(c, ChannelFailure{ChannelErrorCode::missingBinary,
                                         std::string(kXrayExe) + " not found in " + a.vpnFolder.value_or(std::string())});
  }

  log(c, "step1: launching xray.exe");
  // The command line carries only the path, which keeps the credentials in the file out of it.
  auto started = a.children.StartEngineProcess(exe, {"run", "-config", configPath(c.engine)},
                                               a.vpnFolder.value_or(std::string()));
  if (!started.process) {
    log(c, "ERROR: Failed to start xray.exe");
    return failConnect(c, channel_error::kXrayLaunchFailed);
  }
  // The handle must be stored before the wait: awaitSocksListener dereferences it, and failConnect
  // stops the process through it.
  a.engineProcess = std::move(started.process);

  // A port below 1 means the configuration gave none that can be used, so 0 becomes
  // kDefaultSocksPort.
  const int port = facts->socksPort >= 1 ? facts->socksPort : kDefaultSocksPort;
  log(c, "step2: waiting for xray socks port " + std::to_string(port));
  if (const std::optional<ChannelError> missed = awaitSocksListener(c, port)) {
    // An unsupported configuration is not a timeout; its exit code was already logged during the
    // wait.
    if (*missed == channel_error::kXrayTimeout) log(c, "ERROR: xray port " + std::to_string(port) + " timeout");
    return failConnect(c, *missed);
  }

  // Step numbers go on from the two logged above. undoEngine holds a reference to c, so it must
  // not outlive this call; the empty failure is a filler whose return is dropped.
  proxy_adapter::PacketAdapterStart start{.socksPort = static_cast<std::uint16_t>(port),
                                          .firstStep = 3,
                                          .undoEngine = [&c] { failConnect(c, ChannelFailure{}); },
                                          .hardeningDoneLine = system_dns::kXrayHardeningDoneLine};
  std::vector<std::string> further;
  // The first non-empty address becomes serverHost and the later ones go to furtherHosts: servers
  // a, b, c give a and {b, c}. Without servers both stay empty.
  for (const auto& server : facts->servers) {
    log(c, "server: " + server.address + ":" + std::to_string(server.port));
    if (start.serverHost.empty()) {
      start.serverHost = server.address;
    } else {
      further.push_back(server.address);
    }
  }
  start.furtherHosts = std::move(further);
  // The undo travels in start.undoEngine, so failConnect is not called here and the adapter's own
  // failure is returned.
  if (auto failure = proxy_adapter::StartPacketAdapter(a, start)) {
    log(c, "ERROR: " + failure->message);
    return failure;
  }
  log(c, "=== Connect() done: kConnected ===");
  return std::nullopt;
}

std::optional<ChannelFailure> XrayDisconnect(XrayContext& c) {
  if (std::string message; !CheckAwgServiceIdle(c.engine.tools, &message)) {
    return ChannelFailure{ChannelErrorCode::korvelActive, message};
  }
  // Another engine's tunnel is that engine's to take down.
  if (!proxy_adapter::OtherEngineRecorded(c.engine, ours).empty()) return std::nullopt;
  // With nothing recorded every step still runs: removing what is gone is done.
  const bool owner = ours(c.engine.activeProtocol);
  // Only a tunnel recorded as this family's changes state; with nothing recorded, the cleanup
  // leaves engineState as it was.
  if (owner) c.engine.adapter.engineState = 3;
  takeDown(c);
  if (owner) {
    c.engine.adapter.engineState = 0;
    c.engine.activeProtocol.clear();
  }
  return std::nullopt;
}

std::string XrayGetStatus(XrayContext& c) {
  auto& a = c.engine.adapter;
  // An empty activeProtocol or another engine's fails this test, so that engine's state is never
  // reported as this one's.
  if (!ours(c.engine.activeProtocol)) return "disconnected";
  // Either process gone means no tunnel: xray.exe carries the traffic, tun2socks.exe owns
  // the adapter.
  if (a.engineState == 2 && (processEnded(c, a.engineProcess) || processEnded(c, a.adapterProcess))) {
    log(c, "WARNING: xray.exe or tun2socks.exe ended; taking the tunnel down");
    takeDown(c);
    // Reset before the text is made, so the call that finds the dead process already reports the
    // new state.
    a.engineState = 0;
    c.engine.activeProtocol.clear();
  }
  return proxy_adapter::ProxyEngineStateText(a.engineState);
}

}  // namespace korvel::runner::xray
