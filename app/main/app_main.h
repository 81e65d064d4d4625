#pragma once

// AppMain: the application's entry and its ordered, time-bounded start.
//
//   auto app = AppMain::create(steps);                // steps: defaultStartupSteps() and the entry's own
//   app->main(arguments);                             // prepares and shows the first screen
//   co_await app->startup();                          // run once by the start-up gate
//
// main() runs the preparation in a fixed order; only the translations (3 s), the client
// identity (1 s) and the native Draxo check (2 s) have bounds of their own, the restores
// handle their own failures. startup() runs the named start-up steps through bounded():
// each waits at most 4 s, and a failure or a time-out is logged as
// "[STARTUP] <name> skipped: <error>" before the next step starts; a step that runs out of
// time goes on in the background. Everything runs on the app's event loop (the executor
// current when create() is called).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main/startup_steps.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class AppMain : public std::enable_shared_from_this<AppMain> {
 public:
  static constexpr time::Duration kStepBound = std::chrono::seconds(4);
  static constexpr time::Duration kTranslationsBound = std::chrono::seconds(3);
  static constexpr time::Duration kClientIdentityBound = std::chrono::seconds(1);
  static constexpr time::Duration kNativeCheckBound = std::chrono::seconds(2);
  static constexpr time::Duration kCacheMigrationDelay = std::chrono::seconds(8);
  static constexpr time::Duration kResetNetworkBound = std::chrono::seconds(6);
  static constexpr time::Duration kGateTimeout = std::chrono::seconds(18);
  static constexpr std::string_view kTelevisionArgument = "--television";
  static constexpr std::string_view kDoneStep = "done";

  static std::shared_ptr<AppMain> create(StartupSteps steps);

  // The entry: runs once; a second call answers the first call's operation.
  toolkit::async::Future<void> main(std::vector<std::string> arguments);
  // The start-up steps: runs once; later calls answer the first call's operation.
  toolkit::async::Future<void> startup();

  // The step runner: sets the current step, waits for the step at most 4 s, and logs a
  // failure or time-out; never fails.
  toolkit::async::Future<void> bounded(std::string name, StartupSteps::Step step);

  // One token refresh when signed in, bounded to 4 s; run at start and every 840 s.
  toolkit::async::Future<void> refreshTokenOnce();
  // Records a start-up gate report: "startup_<kind> step=<step> waited_ms=<ms>".
  void reportStartupGate(const std::string& kind, const std::string& step, std::int64_t waitedMs);
  // The recovery screen's network reset: every stop of the networkStops hook at once, each
  // bounded to 6 s; answers which did not confirm, and never fails.
  toolkit::async::Future<NetworkResetReport> resetWindowsNetwork();

  // Opens the website's support page for the device's language in the external browser.
  toolkit::async::Future<bool> openStartupSupport();

  const std::vector<std::string>& desktopLaunchArgs() const { return _desktopLaunchArgs; }
  const std::vector<std::string>& bootFailures() const { return _bootFailures; }
  const std::string& currentStep() const { return _currentStep; }
  const StartupSteps& steps() const { return _steps; }
  bool tvMode() const { return _tvMode; }

  explicit AppMain(StartupSteps steps);

 private:
  using Self = std::shared_ptr<AppMain>;

  static toolkit::async::Task<> runMain(Self self, std::vector<std::string> arguments);
  static toolkit::async::Task<> runStartup(Self self);
  static toolkit::async::Task<> runBounded(Self self, std::string name, StartupSteps::Step step);
  static toolkit::async::Task<> vpnListCache(Self self);
  static toolkit::async::Task<> preloadHealthCheck(Self self);
  static toolkit::async::Task<> runRefreshTokenOnce(Self self);
  static toolkit::async::Task<> ensurePreferencesReadable(Self self);
  static toolkit::async::Task<bool> loadTranslations(Self self);
  static toolkit::async::Task<> loadClientIdentity(Self self);
  static toolkit::async::Task<> checkNativeDraxo(Self self);
  toolkit::async::Future<void> startVpnListCache();
  toolkit::async::Future<void> startNotifications();
  void installNetworkBackoff();
  void reportBootFailures();

  StartupSteps _steps;
  toolkit::async::Executor& _executor;
  std::vector<std::string> _desktopLaunchArgs;
  std::vector<std::string> _bootFailures;
  std::optional<std::string> _prefsNote;
  std::string _currentStep;
  bool _tvMode = false;
  toolkit::async::Future<void> _main;
  toolkit::async::Future<void> _startup;
  std::vector<toolkit::async::ListenerHandle> _listeners;
};

// The website's support page for a language: the website origin, "/ru" for Russian or
// "/cn" for Chinese (any region or script), then "/support".
std::string startupSupportUri(std::string_view siteOrigin, std::string_view language);

}  // namespace korvel::app
