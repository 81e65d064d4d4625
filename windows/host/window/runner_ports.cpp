#include "windows/host/window/runner_ports.h"

#include <cstdlib>
#include <thread>

#include "lib/log/log.h"
#include "lib/rtnl/connection.h"
#include "lib/time/virtual_clock.h"
#include "platform/win/dns/linux_dns.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/instance/runtime_dir.h"
#include "platform/win/process/linux_process_port.h"
#include "platform/win/scheduler/linux_autostart_scheduler.h"
#include "platform/win/services/linux_tunnel_services.h"
#include "platform/win/shell/desktop/linux_shell_port.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_hysteria_library.h"
#include "platform/win/window/sim_window_system.h"
#include "windows/host/window/linux_elevation_port.h"

namespace korvel::runner {

namespace {

// The simulated machine behind a Linux bundle's stand-in areas. Its clock never moves: the
// stand-ins hold state and answer, nothing in them waits.
struct StandInMachine {
  time::VirtualClock clock;
  platform::win::sim::SimHost host{clock};
};

std::filesystem::path besideProgram(const char* name) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path() / name;
}

// The app's updates folder on this desktop: "updates" in its application support folder,
// which the app finds the same way (its support-folder variable, else the configuration home's
// "KorvelVPN").
std::string linuxUpdatesFolder() {
  const char* direct = std::getenv("KORVEL_APP_SUPPORT_DIR");
  if (direct != nullptr && *direct != '\0') return std::string(direct) + "/updates";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return std::string(config) + "/KorvelVPN/updates";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::string(home) + "/.config/KorvelVPN/updates";
  return {};
}

std::shared_ptr<rtnl::Connection> openRouteTable() {
  auto opened = rtnl::Connection::open();
  if (!opened.ok()) {
    log::error("runner", "the route table cannot be opened: " + opened.status.text);
    return nullptr;
  }
  return std::shared_ptr<rtnl::Connection>(std::move(opened.value));
}

}  // namespace

BridgeContext BridgeContextOf(RunnerPorts& ports) {
  return BridgeContext{.files = ports.files.get(),
                       .identity = ports.identity.get(),
                       .elevation = ports.elevation.get(),
                       .ip = ports.ip.get(),
                       .dns = ports.dns.get(),
                       .registry = ports.registry.get(),
                       .names = ports.names.get(),
                       .services = ports.services.get(),
                       .processes = ports.processes.get(),
                       .securedFiles = ports.securedFiles.get(),
                       .commonAppData = ports.commonAppData,
                       .updatesFolder = ports.updatesFolder,
                       .workerSleep = ports.workerSleep,
                       .log = ports.bridgeLog.get(),
                       .wfp = ports.wfp.get(),
                       .timers = ports.timers.get(),
                       .debugOutput = ports.debugOutput.get(),
                       .modules = ports.modules.get(),
                       .ticks = ports.ticks,
                       .systemFolder = ports.systemFolder,
                       .loopback = ports.loopback.get()};
}

std::optional<RunnerPorts> makeLinuxRunnerPorts(LinuxRunnerSettings settings) {
  auto directory = settings.runtimeDirectory;
  if (directory.empty()) {
    const auto found = platform::win::sessionRuntimeDirectory();
    if (!found) return std::nullopt;
    directory = *found;
  }
  RunnerPorts ports;
  auto machine = std::make_shared<StandInMachine>();
  ports.standIns = machine;
  ports.uiThread = settings.uiThread;
  ports.sleep = [](time::Duration d) { std::this_thread::sleep_for(d); };
  ports.workerSleep = ports.sleep;
  ports.windows = platform::win::makeLinuxWindowSystem(*settings.uiThread, std::move(settings.loop));
  ports.instance = platform::win::makeLinuxInstancePort(directory);
  ports.commandLine = platform::win::makeLinuxCommandLinePort(settings.argv);
  ports.pipes = platform::win::makeLinuxPipePort(platform::win::controlSocketPath(directory));
  ports.scheduler = platform::win::makeLinuxAutostartSchedulerPort();
  ports.identity = platform::win::makeLinuxIdentityPort();
  ports.files = platform::win::makeLinuxFilePort();
  ports.saveDialogs = platform::win::makeLinuxSaveDialogPort(*settings.uiThread);
  ports.shell = platform::win::makeLinuxShellPort();
  // The installer the updater downloaded starts as the user's own process (no prompt here).
  ports.elevation = makeLinuxElevationPort(plugins::makeForkExecSpawner());
  ports.updatesFolder = linuxUpdatesFolder();
  ports.wfp = platform::win::makeLinuxFilteringPort();
  ports.timers = platform::win::makeLinuxTimerQueuePort();
  ports.debugOutput = platform::win::makeLinuxDebugOutputPort();
  ports.modules = platform::win::makeLinuxModulePort();
  ports.loopback = platform::win::makeLinuxLoopbackProbePort();
  ports.headlessView = settings.headless;
  ports.secureStorage.folder = plugins::defaultSecureStorageFolder();
  auto dnsTable = std::make_shared<platform::win::LinkDnsTable>();
  if (settings.linuxIpHelper) {
    const auto routeTable = openRouteTable();
    if (!routeTable) return std::nullopt;
    // The adapters' name servers are those set through the DNS settings, as Windows lists
    // the servers set on an adapter with its addresses.
    ports.ip = platform::win::makeLinuxIpHelperPort(routeTable, [dnsTable](platform::win::InterfaceLuid luid) {
      return dnsTable->servers(luid);
    });
    // The WireGuard tool's tunnel services are the namespace's WireGuard links, made by the
    // Linux wireguard.exe in the vpn folder; the other services are the stand-in machine's.
    ports.services =
        platform::win::makeLinuxTunnelServicePort(routeTable, platform::win::makeSimServicePort(machine->host));
  } else {
    ports.ip = platform::win::makeSimIpHelperPort(machine->host);
    ports.services = platform::win::makeSimServicePort(machine->host);
  }
  ports.names = platform::win::makeLinuxHostNamesPort();
  ports.processes = platform::win::makeLinuxProcessPort(
      {.launcher = settings.childLauncher.empty() ? besideProgram("korvel_child_launcher") : settings.childLauncher});
  ports.securedFiles = platform::win::makeLinuxSecuredFilePort();
  const auto programData = !settings.commonAppData.empty() ? settings.commonAppData
                           : ports.secureStorage.folder.empty() ? std::filesystem::path()
                                                                : ports.secureStorage.folder / "programdata";
  ports.commonAppData = programData.string();
  // ProgramData is there on every Windows machine: the bridge makes its own folders in it
  // (the tools' protected configurations), never the folder itself.
  if (!programData.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(programData, ignored);
  }
  // The records the bridge keeps in the registry (the tunnel's routes, a DNS override) are
  // about the machine's real network only with the Linux IP helper; they are kept on disk
  // then, so that the start after a crash finds what the crashed run left. The simulated
  // machine starts anew each time, and so does its registry.
  ports.registry = platform::win::makeLinuxRegistryPort(settings.linuxIpHelper && !programData.empty()
                                                            ? programData / "registry.json"
                                                            : std::filesystem::path());
  // With the real route table the interfaces' DNS settings are the system resolver's
  // (resolved, else the namespace's resolv.conf, with its earlier content in the registry's
  // crash journal); the simulated interfaces keep simulated ones.
  if (settings.linuxIpHelper) {
    ports.dns = platform::win::makeLinuxDnsPort(
        {.table = dnsTable,
         .linkIndexOf = [ip = ports.ip.get()](platform::win::InterfaceLuid luid) -> std::optional<int> {
           const auto index = ip->luidToIndex(luid);
           if (!index.ok()) return std::nullopt;
           return static_cast<int>(index.value);
         },
         .journal = ports.registry.get()});
  }
  if (!ports.dns) ports.dns = platform::win::makeSimDnsPort(machine->host);
  return ports;
}

RunnerPorts makeSimRunnerPorts(platform::win::sim::SimHost& host, toolkit::async::VirtualExecutor& executor,
                               std::u16string commandLine) {
  RunnerPorts ports;
  ports.uiThread = &executor;
  // A sleep moves the shared virtual clock, so whatever the test scheduled meanwhile runs.
  ports.sleep = [&executor](time::Duration d) { executor.advance(d); };
  auto& waits = host.facet<platform::win::sim::SimWaits>();
  ports.workerSleep = [&waits](time::Duration d) { waits.sleepFor(d); };
  ports.windows = platform::win::makeSimWindowSystem(host, executor);
  ports.instance = platform::win::makeSimInstancePort(host);
  ports.commandLine = platform::win::makeFixedCommandLinePort(std::move(commandLine));
  ports.registry = platform::win::makeSimRegistryPort(host);
  ports.pipes = platform::win::makeSimPipePort(host);
  ports.scheduler = platform::win::makeSimTaskSchedulerPort(host);
  ports.identity = platform::win::makeSimIdentityPort(host);
  ports.files = platform::win::makeSimFilePort(host);
  ports.saveDialogs = platform::win::makeSimSaveDialogPort(host);
  ports.shell = platform::win::makeSimShellPort(host);
  ports.elevation = platform::win::makeSimElevationPort(host);
  ports.wfp = platform::win::makeSimWfpPort(host);
  ports.timers = platform::win::makeSimTimerQueuePort(host);
  ports.debugOutput = platform::win::makeSimDebugOutputPort(host);
  // The Hysteria library is the simulated host's; the tunnel core is loaded for real.
  ports.modules = platform::win::sim::makeSimModulePort(host, platform::win::makeLinuxModulePort());
  ports.loopback = platform::win::makeSimLoopbackProbePort(host);
  ports.ip = platform::win::makeSimIpHelperPort(host);
  ports.dns = platform::win::makeSimDnsPort(host);
  ports.names = platform::win::makeSimHostNamesPort(host);
  ports.services = platform::win::makeSimServicePort(host);
  ports.processes = platform::win::makeSimProcessPort(host);
  ports.securedFiles = platform::win::makeSimSecuredFilePort(host);
  ports.ticks = &host.clock();
  ports.bridgeLog = std::make_shared<BridgeLog>(host.clock());
  ports.headlessView = true;
  return ports;
}

}  // namespace korvel::runner
