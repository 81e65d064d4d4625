#pragma once

// The obfuscated WireGuard tunnel service: the AmneziaWG tool ("amneziawg.exe", only ever
// from the vpn folder beside the runner) installs it as "AmneziaWGTunnel$KorvelVPN-AWG",
// naming the tunnel after its configuration file "KorvelVPN-AWG.conf". It runs on its own,
// outside the runner, so every other engine asks first whether it is idle, and a service
// left stopped or stopping is removed on the way:
//
//   AwgServicePorts awg{.probes = probes, .children = bridge.children, .files = bridge.securedFiles,
//                       .vpnFolder = VpnFolderPath(bridge), .commonAppData = bridge.commonAppData,
//                       .log = bridge.log.sink()};
//   if (std::string message; !CheckAwgServiceIdle(awg, &message)) {
//     return ChannelFailure{ChannelErrorCode::korvelActive, message};
//   }
//
// Every failure is an answer (false and a message, when a place for it was given). Safe from
// any thread; the calls block the calling thread for tool runs and polls.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/files/secured_file_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/protected/child_processes.h"
#include "windows/vpn_bridge/tunnel_services/service_probes.h"

namespace korvel::runner {

// The configuration file's base name, the tunnel's name and the service's name go together.
inline constexpr char kAwgTunnelName[] = "KorvelVPN-AWG";
inline constexpr char16_t kAwgServiceName[] = u"AmneziaWGTunnel$KorvelVPN-AWG";
inline constexpr char kAwgExeName[] = "amneziawg.exe";

// One install or uninstall run of the tool.
inline constexpr std::chrono::milliseconds kAwgToolTimeout{30000};
// How long a tool ended at its time-out is given, and the exit code it is ended with.
inline constexpr std::chrono::milliseconds kAwgEndedToolWait{5000};
inline constexpr std::uint32_t kAwgTimedOutExitCode = 1460;
// How long the service may linger once the uninstall returned.
inline constexpr std::chrono::milliseconds kAwgRemovalWait{15000};

struct AwgServicePorts {
  ServiceProbePorts probes;
  ChildProcesses& children;
  platform::win::SecuredFilePort& files;
  // The vpn folder beside the runner; nullopt when the program's path could not be read.
  std::optional<std::string> vpnFolder;
  // The machine-wide ProgramData folder; empty when it could not be resolved.
  std::string commonAppData;
  BridgeLogSink log;
};

// The tool's path; empty when there is no vpn folder or the entry is missing, a folder or a
// reparse point (a link could point the runner at any program).
std::string AwgExePath(platform::win::SecuredFilePort& files, const std::optional<std::string>& vpnFolder);

// Runs the tool hidden with only the null device for its standard handles, waits up to
// `timeout` (ending it with kAwgTimedOutExitCode after that). True when it ran to its end and
// its exit code was read into `exitCode`; `exitCode` is -1 otherwise.
bool RunAwgTool(ChildProcesses& children, const std::string& toolPath, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout, int* exitCode, std::string* message);

// Uninstalls the tunnel service; true when it is absent at the end. An uninstall that fails
// while the service goes away anyway counts as removed, with a warning in the bridge log.
bool RemoveAwgService(const AwgServicePorts& ports, std::string* message);

// True when no obfuscated WireGuard tunnel is active; a stopped or stopping leftover service
// is removed with its configuration file first.
bool CheckAwgServiceIdle(const AwgServicePorts& ports, std::string* message);

}  // namespace korvel::runner
