#pragma once

// RunnerPorts: every platform port the runner host uses, in one bundle, so the same runner
// code runs over the simulated Windows host in tests and over the Linux stand-ins in the
// program.
//
//   auto ports = makeSimRunnerPorts(host, executor, u"korvel_vpn.exe korvelvpn://x");
//   auto ports = makeLinuxRunnerPorts({.uiThread = app.executor(), .argv = ..., .headless = ...});
//
// The Linux bundle uses the Linux port where one exists (window system over Qt, the
// instance lock and hand-over socket, the control socket, the command line, files and
// protected files, identity, the save dialog, name lookups, processes) and an in-memory one
// elsewhere (task scheduler, shell, registry); its elevated starts fail as not supported.
// Its filter engine is the program's nftables table when it runs as root, else one that
// refuses every filter (makeLinuxFilteringPort), its timers run in
// real time, and its debugger output is the standard error. The service manager and the
// adapters' DNS settings are a simulated machine's of its own (Linux has neither), so a
// tunnel service only appears where a simulated tool made one. The IP helper is the real
// route table only when the settings ask for it (the program runs in a network namespace
// made for it); otherwise it is that simulated machine's too, so the program never changes
// the routes of the machine it runs on.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/plugins/secure_storage/linux_secure_storage.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/win/cmdline/command_line.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "platform/win/dns/dns_port.h"
#include "platform/win/files/file_port.h"
#include "platform/win/files/secured_file_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/instance/instance_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/names/host_names_port.h"
#include "platform/win/pipe/pipe_port.h"
#include "platform/win/process/process_port.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/scheduler/task_scheduler_port.h"
#include "platform/win/services/service_port.h"
#include "platform/win/shell/elevation_port.h"
#include "platform/win/shell/shell_port.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/tools/linux/namespace_guard.h"
#include "platform/win/modules/module_port.h"
#include "platform/win/net/loopback_probe_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "platform/win/window/linux_window_system.h"
#include "platform/win/window/window_system.h"
#include "windows/vpn_bridge/bridge_log.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::platform::win::sim {
class SimHost;
}

namespace korvel::runner {

struct RunnerPorts {
  // What the stand-in areas of a Linux bundle run on (a simulated machine of its own); kept
  // until every port has gone. Empty in a sim bundle, whose host is the test's.
  std::shared_ptr<void> standIns;

  // The UI thread: channel handlers, window messages and the message loop run there.
  toolkit::async::Executor* uiThread = nullptr;
  // Waits between hand-over tries (virtual time in tests).
  std::function<void(time::Duration)> sleep;
  // Pauses and polls of the VPN bridge's worker threads (virtual time in tests).
  std::function<void(time::Duration)> workerSleep;

  std::unique_ptr<platform::win::WindowSystem> windows;
  std::unique_ptr<platform::win::InstancePort> instance;
  std::unique_ptr<platform::win::CommandLinePort> commandLine;
  std::unique_ptr<platform::win::RegistryPort> registry;
  std::unique_ptr<platform::win::PipePort> pipes;
  std::unique_ptr<platform::win::TaskSchedulerPort> scheduler;
  std::unique_ptr<platform::win::IdentityPort> identity;
  std::unique_ptr<platform::win::FilePort> files;
  std::unique_ptr<platform::win::SaveDialogPort> saveDialogs;
  std::shared_ptr<platform::win::ShellPort> shell;
  std::unique_ptr<platform::win::ElevationPort> elevation;
  // The reconnect hold's filter engine, deadline timers and debugger output, and where the
  // system resolver's program lies.
  std::unique_ptr<platform::win::WfpPort> wfp;
  std::unique_ptr<platform::win::TimerQueuePort> timers;
  std::unique_ptr<platform::win::DebugOutputPort> debugOutput;
  // Loads the tunnel core from the vpn folder (the real loader in every bundle).
  std::unique_ptr<platform::win::ModulePort> modules;
  // Whether a proxy engine's local SOCKS listener accepts connections yet.
  std::unique_ptr<platform::win::LoopbackProbePort> loopback;
  std::string systemFolder = "C:\\Windows\\System32";
  // The tunnels' network and outside tools: routes and interfaces, adapter DNS settings,
  // name lookups, the service manager, child processes, protected configuration files
  // under the machine-wide application data folder.
  std::unique_ptr<platform::win::IpHelperPort> ip;
  std::unique_ptr<platform::win::DnsPort> dns;
  std::unique_ptr<platform::win::HostNamesPort> names;
  std::unique_ptr<platform::win::ServicePort> services;
  std::unique_ptr<platform::win::ProcessPort> processes;
  std::unique_ptr<platform::win::SecuredFilePort> securedFiles;
  std::string commonAppData = "C:\\ProgramData";
  // Where the app keeps the installers its updater downloads (the runner starts no other).
  std::string updatesFolder;
  // The system tick count; nullptr: the machine's monotonic clock.
  const time::Clock* ticks = nullptr;
  // The VPN bridge's log; nullptr: the process's own (BridgeLog::processLog()). A sim bundle
  // has one of its own on the host's clock, writing into the host's files.
  std::shared_ptr<BridgeLog> bridgeLog;

  // The engine's view is headless (no window on screen).
  bool headlessView = false;
  plugins::LinuxSecureStorageSettings secureStorage;
};

// "1" in this environment variable turns `linuxIpHelper` on for the program (and lets the
// Linux stand-ins of the VPN tools, its children, change the namespace's network).
inline constexpr const char* kLinuxIpHelperVariable = platform::win::tools::kIpHelperVariable;

struct LinuxRunnerSettings {
  toolkit::async::Executor* uiThread = nullptr;
  std::vector<std::string> argv;
  // Empty: the session runtime directory (runtime_dir.h).
  std::filesystem::path runtimeDirectory;
  bool headless = false;
  platform::win::LinuxMessageLoop loop;
  // The real route table through rtnetlink, for a program in a network namespace made for
  // it; false: a simulated machine's (see above).
  bool linuxIpHelper = false;
  // The launcher every child process starts through; empty: korvel_child_launcher beside
  // the program.
  std::filesystem::path childLauncher;
  // Where the protected configuration folders go; empty: "programdata" in the secure
  // storage folder.
  std::filesystem::path commonAppData;
};

// The VPN bridge's ports and settings out of the bundle (which outlives the bridge).
BridgeContext BridgeContextOf(RunnerPorts& ports);

// nullopt when there is no usable runtime directory.
std::optional<RunnerPorts> makeLinuxRunnerPorts(LinuxRunnerSettings settings);

// The sim bundle on the test's executor; `commandLine` is this start's whole command line.
RunnerPorts makeSimRunnerPorts(platform::win::sim::SimHost& host, toolkit::async::VirtualExecutor& executor,
                               std::u16string commandLine = u"korvel_vpn.exe");

}  // namespace korvel::runner
