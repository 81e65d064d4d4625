#include "windows/vpn_bridge/wstunnel/wstunnel_client.h"

#include "platform/win/files/path_text.h"
#include "windows/vpn_bridge/wstunnel/wstunnel_config.h"

namespace korvel::runner::wstunnel {

namespace {

namespace win = platform::win;

void closeLeftoverDnsFilterSession(WstunnelContext& c) {
  if (c.wfp == nullptr || !c.dnsPolicy.dnsFilterSession || c.tunnelRecorded()) return;
  dns_policy::CloseDnsFilterSession(*c.wfp, c.dnsPolicy);
}

}  // namespace

std::string FindWstunnelExecutable(const WstunnelContext& c) {
  if (!c.vpnFolder) return {};
  const std::string path = win::joinPath(*c.vpnFolder, kProgramName);
  return c.files.attributes(path).error == 0 ? path : std::string();
}

std::optional<ChannelFailure> WstunnelConnect(WstunnelContext& c, const std::string& text) {
  closeLeftoverDnsFilterSession(c);
  c.openLog();
  c.restartLogClock();
  c.log("=== WstunnelConnect() (feature-flagged, inert) ===");
  const std::string program = FindWstunnelExecutable(c);
  if (program.empty()) {
    c.log("wstunnel.exe not bundled; this path is inert until a verified binary and a backend wstunnel-server "
          "companion both exist");
    return ChannelFailure{ChannelErrorCode::missingBinary,
                          "wstunnel.exe is not bundled with this build. This connection path is intentionally "
                          "inert; see windows/vpn_binaries/README.md."};
  }
  const auto config = ReadWstunnelConfig(text);
  if (!config) {
    return ChannelFailure{ChannelErrorCode::invalidConfig,
                          "wstunnel config requires wsUrl, remoteUdpTarget and a valid localPort"};
  }
  c.children.StopEngineProcess(c.wstunnelProcess);
  c.log("launching wstunnel client");
  auto started = c.children.StartEngineProcess(program, WstunnelClientArguments(*config), *c.vpnFolder);
  if (!started.process) {
    c.log("ERROR: CreateProcess for wstunnel failed, err=" + std::to_string(started.error));
    return ChannelFailure{ChannelErrorCode::launchFailed, "Failed to start wstunnel.exe"};
  }
  c.wstunnelProcess = std::move(started.process);
  c.sleep(kLivenessWait);
  const auto exit = c.children.ExitCodeOf(*c.wstunnelProcess);
  if (exit.ok && exit.exitCode != win::kStillActive) {
    c.log("ERROR: wstunnel.exe exited prematurely, code=" + std::to_string(exit.exitCode));
    c.wstunnelProcess.reset();
    return ChannelFailure{ChannelErrorCode::connectFailed, "wstunnel.exe exited prematurely."};
  }
  c.log("=== WstunnelConnect() done: process alive, local endpoint 127.0.0.1:" + std::to_string(config->localPort) +
        " ===");
  return std::nullopt;
}

void WstunnelDisconnect(WstunnelContext& c) {
  c.openLog();
  c.log("=== WstunnelDisconnect() ===");
  c.children.StopEngineProcess(c.wstunnelProcess);
}

}  // namespace korvel::runner::wstunnel
