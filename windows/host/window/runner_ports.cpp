#include "windows/host/window/runner_ports.h"

#include <thread>

#include "platform/win/instance/runtime_dir.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/window/sim_window_system.h"

namespace korvel::runner {

std::optional<RunnerPorts> makeLinuxRunnerPorts(LinuxRunnerSettings settings) {
  auto directory = settings.runtimeDirectory;
  if (directory.empty()) {
    const auto found = platform::win::sessionRuntimeDirectory();
    if (!found) return std::nullopt;
    directory = *found;
  }
  RunnerPorts ports;
  ports.uiThread = settings.uiThread;
  ports.sleep = [](time::Duration d) { std::this_thread::sleep_for(d); };
  ports.windows = platform::win::makeLinuxWindowSystem(*settings.uiThread, std::move(settings.loop));
  ports.instance = platform::win::makeLinuxInstancePort(directory);
  ports.commandLine = platform::win::makeLinuxCommandLinePort(settings.argv);
  ports.registry = platform::win::makeLinuxRegistryPort();
  ports.pipes = platform::win::makeLinuxPipePort(platform::win::controlSocketPath(directory));
  ports.scheduler = platform::win::makeInMemoryTaskSchedulerPort();
  ports.identity = platform::win::makeLinuxIdentityPort();
  ports.files = platform::win::makeLinuxFilePort();
  ports.saveDialogs = platform::win::makeLinuxSaveDialogPort(*settings.uiThread);
  ports.shell = platform::win::makeInMemoryShellPort();
  ports.elevation = platform::win::makeUnsupportedElevationPort();
  ports.wfp = platform::win::makeLinuxWfpPort();
  ports.timers = platform::win::makeLinuxTimerQueuePort();
  ports.debugOutput = platform::win::makeLinuxDebugOutputPort();
  ports.headlessView = settings.headless;
  ports.secureStorage.folder = plugins::defaultSecureStorageFolder();
  return ports;
}

RunnerPorts makeSimRunnerPorts(platform::win::sim::SimHost& host, toolkit::async::VirtualExecutor& executor,
                               std::u16string commandLine) {
  RunnerPorts ports;
  ports.uiThread = &executor;
  // A sleep moves the shared virtual clock, so whatever the test scheduled meanwhile runs.
  ports.sleep = [&executor](time::Duration d) { executor.advance(d); };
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
  ports.ticks = &host.clock();
  ports.bridgeLog = std::make_shared<BridgeLog>(host.clock());
  ports.headlessView = true;
  return ports;
}

}  // namespace korvel::runner
