#pragma once

// AppUpdateFlow: the app's self-update service. It checks now and then whether a newer
// release is published (8 s after start, then every 4 hours), offers it, downloads the
// installer on request, keeps it ready, and on request stops the tunnel, hands the installer
// to the runner's elevated launch and ends the app. Everything the screens show about
// updates comes from its one observable state().
//
//   AppUpdateFlow& flow = AppUpdateFlow::instance();   // the default environment
//   flow.start();                                      // automatic checks, once
//   co_await flow.check(UpdateCheckOrigin::manual);    // a visible, forced check
//   co_await flow.download();                          // available -> downloading -> ready
//   co_await flow.restartToUpdate();                   // ready -> installing -> the app ends
//
// Safety: right before the launch the installer's size and SHA-256 are checked again
// against the signed manifest's, and only a file inside the updates folder is handed over
// (the runner checks the folder once more). A launch that fails, whatever the reason, undoes
// what the install prepared at once: the pending-install record goes and a tunnel the
// install stopped is asked back through reconnectRequests().
//
// Preferences: "update_pending_install" [target version, app version, "innoSilent", UTC
// ISO-8601 time] while an install runs; "update_reconnect_after_ms" (the wall time a tunnel
// was stopped for an install).
//
// Tests build their own flow with an environment of their own (AppUpdateFlow(env)).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/update/download/update_cancel.h"
#include "app/services/update/manifest/release_manifest.h"
#include "app/services/update/update_state.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class UpdateDownloader;
class UpdateProcessRunner;

// What the updater needs, fixed at creation.
struct UpdaterEnvironment {
  std::function<toolkit::async::Future<UpdateCheckResult>(bool force)> check;
  // Made on first use (the transport needs the running executor).
  std::function<std::shared_ptr<UpdateDownloader>()> downloader;
  std::shared_ptr<UpdateProcessRunner> processRunner;
  std::function<toolkit::async::Future<bool>()> isVpnUp;
  std::function<toolkit::async::Future<void>()> disconnectVpn;
  // Saves the preferences (bounded) and ends the process with exit code 0.
  std::function<void()> exitApp;
  std::function<toolkit::async::Future<void>()> flushPreferences;
  std::function<bool()> preferMirror;
  // Raised after each connect, disconnect and switch of the tunnel; looked up at start().
  std::function<toolkit::async::ChangeNotifier*()> vpnRevision;
  // The app's full version ("2.4.0+311").
  std::function<std::string()> appVersion;
  // An analytics event, recorded also while signed out.
  std::function<void(const std::string& name, json::Json properties)> record;
};

// What the program's wiring hands the default environment.
struct UpdaterWiring {
  toolkit::channels::BinaryMessenger* messenger = nullptr;
  // The application support folder; the installers go to its "updates".
  std::function<std::string()> supportFolder;
};

class AppUpdateFlow {
 public:
  static constexpr const char* kDismissedVersionKey = "update_banner_dismissed_version";
  static constexpr const char* kPendingInstallKey = "update_pending_install";
  static constexpr const char* kReconnectMarkKey = "update_reconnect_after_ms";
  static constexpr auto kStartDelay = std::chrono::seconds(8);
  static constexpr auto kPeriod = std::chrono::seconds(14400);
  static constexpr auto kMenuResetDelay = std::chrono::seconds(6);
  static constexpr auto kExitDelay = std::chrono::milliseconds(300);

  // The one updater, on the default environment (configure() first in the program).
  static AppUpdateFlow& instance();
  static void configure(UpdaterWiring wiring);
  static UpdaterEnvironment defaultEnvironment();

  explicit AppUpdateFlow(UpdaterEnvironment environment);
  ~AppUpdateFlow();
  AppUpdateFlow(const AppUpdateFlow&) = delete;
  AppUpdateFlow& operator=(const AppUpdateFlow&) = delete;

  toolkit::async::ValueNotifier<UpdateState>& state() { return _state; }
  const UpdateState& value() const { return _state.value(); }
  // Rises when the home screen should bring back a tunnel an install stopped.
  toolkit::async::ValueNotifier<int>& reconnectRequests() { return _reconnectRequests; }
  bool checkedOnce() const { return _hasRun; }
  bool installing() const { return _installing; }
  // The verified installer kept for the install step, if any.
  const std::optional<std::string>& installerPath() const { return _file; }

  // Automatic checks (once): the pending-install report, a check 8 s later, then one every 4 h.
  void start();
  // force: bypasses the sources cache; default true for visible checks, false for automatic.
  toolkit::async::Future<void> check(UpdateCheckOrigin trigger, std::optional<bool> force = std::nullopt);
  // One silent check when none has run yet, none is in flight and the phase is idle.
  void ensureChecked();
  // True when it handled the request (also one that ended failed or cancelled).
  toolkit::async::Future<bool> download();
  void cancelDownload();
  void dismiss();
  toolkit::async::Future<void> retry();
  toolkit::async::Future<void> restartToUpdate();
  void linuxCommandCopied();
  // Answers once the pending-install record of an earlier run was looked at.
  toolkit::async::Future<void> ensurePendingInstallReported();

  static toolkit::async::Future<bool> isDismissed(std::string version);
  static void storeDismissed(std::string version);
  // A fresh process's flow (tests): the resting state, no flags, no file.
  void reset();

 private:
  void setState(UpdateState next);
  void setFailed(const UpdateFailure& failure, const std::string& step);
  json::Json baseProperties() const;
  void record(const std::string& name, json::Json properties) const;
  std::shared_ptr<UpdateDownloader> downloader();
  void armMenuReset();
  void automaticStep(bool force);
  void onVpnRevision();

  toolkit::async::Task<> checkTask(UpdateCheckOrigin trigger, bool force);
  toolkit::async::Task<bool> downloadTask();
  toolkit::async::Task<> installTask();
  toolkit::async::Task<> installWindows(bool vpnWasUp, UpdateOffer offer);
  toolkit::async::Task<> reportFinishedInstall();
  toolkit::async::Task<> refreshVpnFlag();

  UpdaterEnvironment _env;
  toolkit::async::ValueNotifier<UpdateState> _state;
  toolkit::async::ValueNotifier<int> _reconnectRequests{0};
  std::shared_ptr<UpdateDownloader> _downloader;
  std::optional<UpdateCancel> _cancel;
  std::optional<toolkit::async::Executor::TimerId> _menuReset;
  toolkit::async::Executor* _timerExecutor = nullptr;
  bool _started = false;
  bool _inFlight = false;
  bool _hasRun = false;
  bool _installing = false;
  std::optional<std::string> _lastReported;
  std::optional<std::string> _file;
  std::optional<ReleaseFile> _fileEntry;
  std::optional<toolkit::async::Future<void>> _pendingReport;
  toolkit::async::ChangeNotifier* _vpnNotifier = nullptr;
  std::optional<toolkit::async::ChangeNotifier::ListenerId> _vpnListener;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvel::app
