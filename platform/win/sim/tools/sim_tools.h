#pragma once

// SimTools: the outside VPN tools of the simulated host, a facet of the SimHost, as scripts
// of the sim process area (process/sim_processes.h). Each tool is chosen by its executable
// name and recognises exactly the command lines the bridge gives it; what a call does to
// the rest of the host (a tunnel service appearing, an adapter being made) is the test's
// effect, and how it ends (exit code, running on, hanging) is scripted per kind of call:
//
//   auto& tools = host.facet<SimTools>();
//   tools.install();                                        // all shipped tools, not wstunnel.exe
//   tools.script(ToolCallKind::wireguardInstall, {.exitCode = 1});
//   tools.script(ToolCallKind::tapctlCreate, {.runsFor = std::nullopt});   // hangs
//   tools.onCall(ToolCallKind::wireguardInstall, [&](const ToolCall& call) { scm.play(...); });
//   tools.calls()[0].kind == ToolCallKind::wireguardInstall;  tools.calls()[0].operands[0] == u"C:\\...conf"
//
// A command line a tool does not recognise is recorded as `unrecognised` and exits with 1
// at once. "wstunnel.exe" is not among the shipped tools: starting it fails with
// file-not-found.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/win/process/sim_processes.h"

namespace korvel::platform::win::sim {

enum class ToolCallKind {
  wireguardInstall,    // wireguard.exe /installtunnelservice <file>.conf
  wireguardUninstall,  // wireguard.exe /uninstalltunnelservice KorvelVPN
  awgInstall,          // amneziawg.exe /installtunnelservice <file>.conf
  awgUninstall,        // amneziawg.exe /uninstalltunnelservice KorvelVPN-AWG
  tapctlDelete,        // tapctl.exe delete KorvelVPN-OVPN
  tapctlCreate,        // tapctl.exe create --hwid wintun --name KorvelVPN-OVPN
  openvpnRun,          // openvpn.exe --config <p> --script-security 1 --windows-driver wintun
                       //   --dev-node KorvelVPN-OVPN --log <p> --verb 3
  xrayRun,             // xray.exe run -config <p>
  tun2socksRun,        // tun2socks.exe -device tun://wintun -proxy socks5://127.0.0.1:<port> -loglevel debug
  unrecognised,
};

struct ToolCall {
  ToolCallKind kind = ToolCallKind::unrecognised;
  std::string program;  // lower-cased file name
  // What varies in the command line, in order: the configuration path (install, xray), the
  // profile and log paths (openvpn), the SOCKS port in decimal (tun2socks).
  std::vector<std::u16string> operands;
  SimLaunch launch;
  // When it started, on the host's clock.
  time::MonoTime at{};
};

// The call a tool's command line makes; `unrecognised` when it is none of the above.
ToolCall recogniseToolCall(const SimLaunch& launch);

// How the calls of one kind go.
struct ToolBehaviour {
  std::uint32_t exitCode = 0;
  // nullopt: runs until it is terminated (the default of the long-lived tools).
  std::optional<time::Duration> runsFor = time::Duration::zero();
  std::string printed;
};

class SimTools {
 public:
  explicit SimTools(SimHost& host);

  // Registers the shipped tools with the process area.
  void install();
  void script(ToolCallKind kind, ToolBehaviour behaviour);
  // Runs at the call's start, outside the process area's lock.
  void onCall(ToolCallKind kind, std::function<void(const ToolCall&)> effect);
  // Runs when the call's process ends, however it ends (by itself, terminated, with its
  // job); the effect registered at that moment is the one that runs.
  void onEnded(ToolCallKind kind, std::function<void(const ToolCall&)> effect);
  std::vector<ToolCall> calls() const;

  // The shipped tools' file names.
  static const std::vector<std::string>& shippedTools();

 private:
  SimRun run(const SimLaunch& launch);

  SimProcesses& _processes;
  const time::Clock& _clock;
  mutable std::mutex _mutex;
  std::map<ToolCallKind, ToolBehaviour> _behaviours;
  std::map<ToolCallKind, std::function<void(const ToolCall&)>> _effects;
  std::map<ToolCallKind, std::function<void(const ToolCall&)>> _endEffects;
  std::vector<ToolCall> _calls;
};

}  // namespace korvel::platform::win::sim
