// korvel_vpn: the runner program on Linux. "--help" and "--version" are answered at once;
// otherwise the log level, the Qt application and its UI executor (offscreen when there is
// no display or with --headless), the Linux ports, then the runner entry.
// SIGTERM and SIGINT end a running first instance as the end of the session does: the
// main window is destroyed (the whole shutdown runs) and the program exits with 0.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "lib/log/log.h"
#include "platform/plugins/app_links/desktop_entry.h"
#include "platform/toolkit/engine/host_application.h"
#include "windows/host/entry/information_options.h"
#include "windows/host/entry/log_level.h"
#include "windows/host/entry/make_engine_project.h"
#include "windows/host/entry/runner_entry.h"
#include "windows/host/window/host_window.h"

namespace {

using namespace korvel;

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Installed once the main window exists: until then a signal ends the process as usual
// (a second start, or a start that has not got that far, has nothing to shut down).
void handleTerminationSignals(platform::win::WindowSystem& windows, toolkit::async::Executor& ui,
                              runner::HostWindow* const& window) {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  ui.watchFd(signalPipe[0], toolkit::async::FdEvents::readable, [&windows, &window](toolkit::async::FdEvents) {
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    log::info("runner", "termination signal: ending the session");
    if (window && window->GetHandle()) {
      platform::win::WindowMessage end;
      end.kind = platform::win::MessageKind::sessionEnd;
      end.wParam = 1;
      windows.sendMessage(window->GetHandle(), end);
    } else {
      windows.postQuitMessage(0);
    }
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

std::filesystem::path programDirectory(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return self.parent_path();
}

// "--register-links": the user's desktop entry that opens korvelvpn: links with this program
// (replacing the one it wrote under the entry's former name), and the session bus's service
// file that starts it under the entry's bus name.
int registerLinks(const std::filesystem::path& program) {
  const auto environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto folder = plugins::applicationsDir(environment);
  const auto services = plugins::busServicesDir(environment);
  if (!folder || !services) {
    std::cerr << "korvel_vpn: neither XDG_DATA_HOME nor HOME names a folder for the desktop entry\n";
    return 1;
  }
  if (const std::error_code failed = plugins::installDesktopEntry(*folder, program.string())) {
    std::cerr << "korvel_vpn: the desktop entry was not written: " << failed.message() << "\n";
    return 1;
  }
  if (const std::error_code failed = plugins::installBusService(*services, program.string())) {
    std::cerr << "korvel_vpn: the bus service file was not written: " << failed.message() << "\n";
    return 1;
  }
  std::cout << (*folder / plugins::kDesktopEntryName).string() << "\n";
  std::cout << (*services / plugins::kBusServiceName).string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes the options it knows out of argv: the runner reads the command line as given.
  std::vector<std::string> arguments(argv, argv + argc);
  // Asked for its usage or version, the program answers before it takes the session's
  // single instance or starts anything.
  if (const auto answered = runner::AnswerInformationOption(
          {arguments.begin() + std::min<std::ptrdiff_t>(1, argc), arguments.end()}, KORVEL_VERSION_TEXT, std::cout)) {
    return *answered;
  }
  if (std::find(arguments.begin() + std::min<std::ptrdiff_t>(1, argc), arguments.end(), "--register-links") != arguments.end()) {
    return registerLinks(programDirectory(argv[0]) / "korvel_vpn");
  }
  runner::ApplyLogLevel(std::getenv(runner::kLogLevelVariable));

  bool headless = false;
  for (const auto& argument : arguments) headless = headless || argument == "--headless";

  toolkit::engine::HostApplication app(argc, argv, {.headless = headless});
  runner::LinuxRunnerSettings settings;
  settings.uiThread = &app.executor();
  settings.argv = arguments;
  settings.headless = app.headless();
  settings.loop.run = [&app] { return app.run(); };
  settings.loop.quit = [&app](int code) { app.quit(code); };
  // The real route table only where the program was started in a network namespace made
  // for it; elsewhere a simulated machine's, so the host's routes are never changed.
  const char* realRoutes = std::getenv(runner::kLinuxIpHelperVariable);
  settings.linuxIpHelper = realRoutes != nullptr && std::string_view(realRoutes) == "1";
  auto ports = runner::makeLinuxRunnerPorts(std::move(settings));
  if (!ports) {
    log::error("runner", "no usable session runtime directory");
    return 1;
  }

  runner::HostWindow* mainWindow = nullptr;
  runner::RunnerOptions options;
  options.dataFolder = runner::DataFolder(programDirectory(argv[0]), std::getenv(runner::kDataFolderVariable));
  options.onMainWindow = [&](runner::HostWindow* window) {
    mainWindow = window;
    if (window) {
      handleTerminationSignals(*ports->windows, *ports->uiThread, mainWindow);
    } else {
      // The loop is over: a signal during the release of the members ends the process.
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
    }
  };
  return runner::RunRunner(*ports, options);
}
