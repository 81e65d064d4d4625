#include "windows/host/entry/runner_entry.h"

#include <algorithm>

#include "lib/log/log.h"
#include "platform/plugins/app_links/app_links.h"
#include "windows/host/entry/launch_arguments.h"
#include "windows/host/entry/make_engine_project.h"
#include "windows/host/window/host_window.h"

namespace korvel::runner {

namespace pw = platform::win;

namespace {

constexpr const char* kTag = "runner";

// The running instance as the app-links plugin's forwarding sees it.
class InstanceHandoverTarget final : public plugins::HandoverTarget {
 public:
  InstanceHandoverTarget(pw::InstancePort& instance, pw::InstanceWindow window, time::Duration limit)
      : _instance(instance), _window(window), _limit(limit) {}
  bool deliverLink(const std::string& link) override { return _instance.forwardLinks(_window, {link}, _limit); }

 private:
  pw::InstancePort& _instance;
  pw::InstanceWindow _window;
  time::Duration _limit;
};

// The search ends after its tries or its time, whichever comes first: a running instance
// that takes the request and never answers (stopped, hung) uses up the time, not 50 times a
// wait of its own.
int HandOverToRunningInstance(RunnerPorts& ports) {
  const time::Clock& clock = ports.uiThread->clock();
  const time::MonoTime deadline = clock.now() + kHandOverTries * kHandOverRetryInterval;
  for (int attempt = 0; attempt < kHandOverTries; ++attempt) {
    const time::Duration left = deadline - clock.now();
    if (left <= time::Duration::zero()) break;
    if (const auto window = ports.instance->findInstanceWindow(kMainWindowClassName, kMainWindowTitle, left)) {
      // Found late in the search, the last steps still get a little time of their own.
      const time::Duration stepLimit = std::max<time::Duration>(deadline - clock.now(), kHandOverStepMinimum);
      ports.instance->restoreAndForeground(*window, stepLimit);
      InstanceHandoverTarget target(*ports.instance, *window, stepLimit);
      if (!plugins::forwardLinkTo(target, ReadLaunchArguments(*ports.commandLine))) {
        log::warning(kTag, "the running instance did not take the link");
        return 1;
      }
      log::info(kTag, "handed over to the running instance");
      return 0;
    }
    ports.sleep(kHandOverRetryInterval);
  }
  log::warning(kTag, "the running instance's window was not found");
  return 1;
}

}  // namespace

int RunRunner(RunnerPorts& ports, const RunnerOptions& options) {
  auto mutex = ports.instance->createSessionMutex(kSingleInstanceMutexName);
  if (mutex.status == pw::MutexStatus::failed) {
    log::error(kTag, "the single-instance mutex cannot be created");
    return 1;
  }
  if (mutex.status == pw::MutexStatus::alreadyExisted) {
    const int code = HandOverToRunningInstance(ports);
    mutex.handle.reset();
    return code;
  }

  auto project = MakeEngineProject(options.dataFolder);
  project.entrypointArguments = ReadLaunchArguments(*ports.commandLine);
  const LaunchArgumentsReader readArguments = [&ports] { return ReadLaunchArguments(*ports.commandLine); };
  auto window = std::make_unique<HostWindow>(project, ports, readArguments);

  // Later starts find the window through this; their links go to the app-links plugin.
  auto handOver = ports.instance->serveHandOver(*ports.windows, *ports.uiThread,
                                                [&window](std::vector<std::string> arguments) {
                                                  if (window) window->DeliverForwardedLinks(std::move(arguments));
                                                });
  if (!handOver) log::warning(kTag, "later starts cannot hand over to this instance");

  if (!window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight})) {
    log::error(kTag, "the main window cannot be created");
    handOver.reset();
    window.reset();
    return 1;
  }
  window->EnableQuitOnClose(true);
  if (options.onMainWindow) options.onMainWindow(window.get());

  ports.windows->runMessageLoop();

  // The mutex goes before the window object's destructor runs, so a start made now becomes
  // a new first instance even while this one is still releasing its members.
  handOver.reset();
  mutex.handle.reset();
  if (options.onMainWindow) options.onMainWindow(nullptr);
  window.reset();
  return 0;
}

}  // namespace korvel::runner
