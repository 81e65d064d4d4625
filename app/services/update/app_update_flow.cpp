// The updater's state machine: checks, offers, the download and the install step.

#include "app/services/update/app_update_flow.h"

#include <algorithm>
#include <filesystem>

#include "app/services/preferences/preferences.h"
#include "app/services/update/app_updater.h"
#include "app/services/update/check/update_endpoints.h"
#include "app/services/update/update_check.h"
#include "app/services/update/download/update_downloader.h"
#include "app/services/update/install/update_process_runner.h"
#include "app/services/update/install/windows_launch.h"
#include "app/services/update/failure/update_failure.h"
#include "lib/log/log.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace {

namespace fs = std::filesystem;
namespace async = toolkit::async;

constexpr const char* kPlatform = "windows";
constexpr auto kNotAppliedGrace = std::chrono::seconds(180);

[[noreturn]] void fail(UpdateFailureKind kind, std::string reason) {
  throw UpdateFailureError(UpdateFailure{.kind = kind, .reason = std::move(reason)});
}

std::string launchFailureReason(int code) {
  switch (code) {
    case 2:
    case 3: return "setup_missing";
    case 5: return "setup_access_denied";
    case 225:
    case 226: return "security_blocked";
    case 1223: return "uac_declined";
    default: return "setup_start";
  }
}

// Whether the file lies directly inside the folder (both resolved, so "..", links and
// relative parts cannot lead out of it).
bool insideFolder(const std::string& file, const std::string& folder) {
  std::error_code error;
  const fs::path resolvedFile = fs::weakly_canonical(fs::path(file), error);
  if (error) return false;
  const fs::path resolvedFolder = fs::weakly_canonical(fs::path(folder), error);
  if (error) return false;
  return resolvedFile.parent_path() == resolvedFolder && fs::is_regular_file(resolvedFile, error);
}

async::Executor& currentExecutor() {
  async::Executor* executor = async::Executor::current();
  if (executor == nullptr) throw std::logic_error("the updater runs where an executor is current");
  return *executor;
}

async::Task<bool> vpnUp(std::function<async::Future<bool>()> isVpnUp) {
  if (!isVpnUp) co_return false;
  try {
    co_return co_await isVpnUp();
  } catch (const std::exception&) {
    co_return false;
  }
}

async::Task<std::shared_ptr<Preferences>> preferences() {
  try {
    co_return co_await Preferences::getInstance();
  } catch (const std::exception&) {
    co_return nullptr;
  }
}

}  // namespace

AppUpdateFlow::AppUpdateFlow(UpdaterEnvironment environment) : _env(std::move(environment)) {}

AppUpdateFlow::~AppUpdateFlow() {
  *_alive = false;
  if (_menuReset && _timerExecutor) _timerExecutor->cancel(*_menuReset);
  if (_vpnListener && _vpnNotifier) _vpnNotifier->removeListener(*_vpnListener);
}

std::shared_ptr<UpdateDownloader> AppUpdateFlow::downloader() {
  if (!_downloader && _env.downloader) _downloader = _env.downloader();
  if (!_downloader) throw std::logic_error("the updater has no downloader");
  return _downloader;
}

// ---- state

void AppUpdateFlow::setState(UpdateState next) {
  if (next.phase != UpdatePhase::upToDate && _menuReset) {
    if (_timerExecutor) _timerExecutor->cancel(*_menuReset);
    _menuReset.reset();
  }
  _state.setValue(std::move(next));
}

void AppUpdateFlow::setFailed(const UpdateFailure& failure, const std::string& step) {
  setState(value().copyWith(
      {.phase = UpdatePhase::failed, .received = 0, .total = 0, .failure = failure, .failedStep = step}));
}

json::Json AppUpdateFlow::baseProperties() const {
  json::Json properties{{"platform", kPlatform}, {"installed", _env.appVersion ? _env.appVersion() : std::string()}};
  properties["version"] = value().offer ? value().offer->version : std::string();
  return properties;
}

void AppUpdateFlow::record(const std::string& name, json::Json properties) const {
  if (_env.record) _env.record(name, std::move(properties));
}

void AppUpdateFlow::armMenuReset() {
  async::Executor& executor = currentExecutor();
  if (_menuReset && _timerExecutor) _timerExecutor->cancel(*_menuReset);
  _timerExecutor = &executor;
  std::weak_ptr<bool> alive = _alive;
  _menuReset = executor.postAfter(kMenuResetDelay, [this, alive] {
    if (alive.expired()) return;
    _menuReset.reset();
    if (value().phase == UpdatePhase::upToDate) setState(UpdateState{});
  });
}

// ---- start and automatic checks

void AppUpdateFlow::start() {
  if (_started) return;
  _started = true;
  if (_env.vpnRevision && !_vpnListener) {
    _vpnNotifier = _env.vpnRevision();
    if (_vpnNotifier) _vpnListener = _vpnNotifier->addListener([this] { onVpnRevision(); });
  }
  ensurePendingInstallReported().ignore();
  async::Executor& executor = currentExecutor();
  std::weak_ptr<bool> alive = _alive;
  executor.postAfter(kStartDelay, [this, alive, &executor] {
    if (alive.expired()) return;
    automaticStep(!_hasRun);
    // Every later tick bypasses the cache.
    auto periodic = std::make_shared<std::function<void()>>();
    *periodic = [this, alive, &executor, periodic] {
      if (alive.expired()) return;
      automaticStep(true);
      executor.postAfter(kPeriod, *periodic);
    };
    executor.postAfter(kPeriod, *periodic);
  });
}

void AppUpdateFlow::automaticStep(bool force) {
  std::weak_ptr<bool> alive = _alive;
  ensurePendingInstallReported().onComplete([this, alive, force](const async::Future<void>&) {
    if (alive.expired()) return;
    if (_hasRun && !force) return;
    check(UpdateCheckOrigin::automatic, force).ignore();
  });
}

void AppUpdateFlow::ensureChecked() {
  if (_hasRun || _inFlight || value().phase != UpdatePhase::idle) return;
  check(UpdateCheckOrigin::automatic, false).ignore();
}

async::Future<void> AppUpdateFlow::check(UpdateCheckOrigin trigger, std::optional<bool> force) {
  return checkTask(trigger, force.value_or(trigger != UpdateCheckOrigin::automatic)).future();
}

async::Task<> AppUpdateFlow::checkTask(UpdateCheckOrigin trigger, bool force) {
  const UpdatePhase phase = value().phase;
  if (phase == UpdatePhase::downloading || phase == UpdatePhase::installing) co_return;
  const bool visible = trigger != UpdateCheckOrigin::automatic;
  if (phase == UpdatePhase::ready) {
    if (visible) setState(value().copyWith({.trigger = trigger, .dismissed = false}));
    co_return;
  }
  if (_inFlight) co_return;
  _inFlight = true;
  _hasRun = true;
  struct InFlight {
    bool& flag;
    ~InFlight() { flag = false; }
  } inFlight{_inFlight};
  const std::string triggerName(updateCheckOriginName(trigger));
  if (visible) {
    setState(UpdateState{.phase = UpdatePhase::checking, .trigger = trigger});
    record("update_check_started", {{"trigger", triggerName}, {"platform", kPlatform}});
  }
  co_await ensurePendingInstallReported();
  UpdateCheckResult result{.ok = false};
  if (_env.check) result = co_await _env.check(force);
  // A download, a ready update or an install that began while the check ran keeps its state:
  // the late result would make it look idle and let a second download start on its file.
  const auto superseded = [this] {
    const UpdatePhase now = value().phase;
    return now == UpdatePhase::downloading || now == UpdatePhase::ready || now == UpdatePhase::installing;
  };
  std::string outcome;
  if (!result.offer && result.ok) {
    outcome = result.supported ? "up_to_date" : "unsupported";
    if (!superseded()) {
      if (visible) {
        setState(UpdateState{.phase = UpdatePhase::upToDate, .trigger = trigger});
        if (trigger == UpdateCheckOrigin::menu) armMenuReset();
      } else {
        setState(UpdateState{});
      }
    }
  } else if (!result.offer) {
    outcome = "error";
    if (!superseded()) {
      if (visible) {
        setState(UpdateState{.phase = UpdatePhase::failed,
                             .trigger = trigger,
                             .failure = UpdateFailure{.kind = UpdateFailureKind::network, .reason = "check"},
                             .failedStep = "check"});
      } else if (value().phase == UpdatePhase::available) {
        setState(UpdateState{});
      }
    }
  } else {
    outcome = "available";
    const UpdateOffer offer = *result.offer;
    bool dismissed = false;
    if (!visible) {
      try {
        const async::Future<bool> stored = isDismissed(offer.version);
        dismissed = co_await stored;
      } catch (const std::exception&) {
      }
    }
    const UpdateState current = value();
    const bool keepFailure = !visible && current.phase == UpdatePhase::failed && current.offer &&
                             current.offer->version == offer.version;
    if (!superseded() && !keepFailure) {
      UpdateState next{.phase = UpdatePhase::available, .offer = offer, .trigger = trigger, .dismissed = dismissed};
      next.installableInApp = offer.target == UpdateOfferTarget::download;
      setState(std::move(next));
    }
  }
  json::Json finished{{"trigger", triggerName}, {"result", outcome}, {"platform", kPlatform}};
  if (result.offer) finished["version"] = result.offer->version;
  const bool newVersion = result.offer && _lastReported != result.offer->version;
  if (visible || (outcome == "available" && newVersion)) record("update_check_finished", std::move(finished));
  if (result.offer) _lastReported = result.offer->version;
}

// ---- download

async::Future<bool> AppUpdateFlow::download() { return downloadTask().future(); }

async::Task<bool> AppUpdateFlow::downloadTask() {
  const UpdateState start = value();
  if (start.phase == UpdatePhase::downloading || start.phase == UpdatePhase::ready) co_return true;
  if (!start.offer || start.offer->target != UpdateOfferTarget::download || !start.installableInApp) co_return false;
  const UpdateCancel cancel;
  _cancel = cancel;
  const time::MonoTime began = currentExecutor().now();
  const UpdateOffer offer = *start.offer;
  setState(start.copyWith({.phase = UpdatePhase::downloading, .received = 0, .total = 0}));
  record("update_download_started", baseProperties());
  try {
    std::shared_ptr<UpdateDownloader> files = downloader();
    const bool preferMirror = _env.preferMirror && _env.preferMirror();
    const async::Future<SignedManifest> fetched = files->fetchSignedManifest(preferMirror).future();
    const SignedManifest signedManifest = co_await fetched;
    if (cancel.cancelled()) fail(UpdateFailureKind::network, "cancelled");
    auto entry = signedManifest.manifest.files.find(std::string(UpdateEndpoints::kWindowsKey));
    if (entry == signedManifest.manifest.files.end()) fail(UpdateFailureKind::integrity, "no_entry");
    const ReleaseFile file = entry->second;
    const std::optional<AppVersion> published = AppVersion::tryParse(file.version);
    const std::optional<AppVersion> own = AppVersion::tryParse(_env.appVersion ? _env.appVersion() : "");
    if (!published || (own && AppVersion::compareFull(*published, *own) <= 0)) {
      if (_cancel == cancel) setState(UpdateState{.phase = UpdatePhase::upToDate});
      if (_cancel == cancel) _cancel.reset();
      co_return true;
    }
    files->prune(UpdateDownloader::fileNameFor(file));
    auto lastPercent = std::make_shared<std::int64_t>(-1);
    std::weak_ptr<bool> alive = _alive;
    const UpdateDownloader::Progress onProgress = [this, alive, cancel, lastPercent](std::int64_t received,
                                                                                      std::int64_t total) {
      if (alive.expired() || cancel.cancelled() || !(_cancel == cancel)) return;
      const std::int64_t percent = total < 1 ? 0 : received * 100 / total;
      if (percent == *lastPercent) return;
      *lastPercent = percent;
      setState(value().copyWith({.received = received, .total = total}));
    };
    const async::Future<std::string> downloaded = files->download(file, cancel, onProgress, preferMirror).future();
    const std::string path = co_await downloaded;
    if (cancel.cancelled()) fail(UpdateFailureKind::network, "cancelled");
    _file = path;
    _fileEntry = file;
    UpdateState next = value();
    if (file.version != offer.version) {
      next = next.copyWith({.offer = UpdateOffer{.version = file.version, .target = UpdateOfferTarget::download,
                                                 .link = offer.link}});
    }
    setState(next.copyWith({.phase = UpdatePhase::ready, .method = UpdateInstallMethod::innoSilent}));
    const async::Future<bool> asked = vpnUp(_env.isVpnUp).future();
    const bool up = co_await asked;
    if (value().phase == UpdatePhase::ready) setState(value().copyWith({.vpnConnected = up}));
    json::Json finished = baseProperties();
    finished["source"] = signedManifest.source;
    finished["bytes"] = file.bytes;
    finished["seconds"] = std::chrono::duration_cast<std::chrono::seconds>(currentExecutor().now() - began).count();
    finished["method"] = std::string(updateInstallMethodName(UpdateInstallMethod::innoSilent));
    record("update_download_finished", std::move(finished));
  } catch (const UpdateFailureError& e) {
    if (cancel.cancelled()) {
      // The cancel put the offer back already; a later download may own the state now.
      if (_cancel == cancel && value().phase == UpdatePhase::downloading) {
        setState(value().copyWith({.phase = UpdatePhase::available, .received = 0, .total = 0}));
      }
      json::Json failed = baseProperties();
      failed["reason"] = "cancelled";
      record("update_download_failed", std::move(failed));
    } else {
      if (_cancel == cancel) setFailed(e.failure(), "download");
      json::Json failed = baseProperties();
      const std::string kind(updateFailureKindName(e.failure().kind));
      failed["reason"] = e.failure().reason.empty() ? kind : e.failure().reason;
      failed["kind"] = kind;
      record("update_download_failed", std::move(failed));
    }
  } catch (const std::exception& e) {
    log::debug("update", std::string("[AppUpdater] download: ") + e.what());
    if (_cancel == cancel) setFailed(UpdateFailure{.kind = UpdateFailureKind::network, .reason = "unexpected"}, "download");
    json::Json failed = baseProperties();
    failed["reason"] = "unexpected";
    record("update_download_failed", std::move(failed));
  }
  if (_cancel == cancel) _cancel.reset();
  co_return true;
}

void AppUpdateFlow::cancelDownload() {
  const UpdateState current = value();
  if (current.offer && current.trigger == UpdateCheckOrigin::automatic) {
    setState(current.copyWith({.failure = current.failure, .dismissed = true}));
    storeDismissed(current.offer->version);
  }
  // The offer comes back at once; the cancelled transfer winds down on its own.
  if (_cancel) _cancel->cancel();
  if (value().phase == UpdatePhase::downloading) {
    setState(value().copyWith({.phase = value().offer ? UpdatePhase::available : UpdatePhase::idle,
                               .received = 0,
                               .total = 0,
                               .failure = value().failure}));
  }
}

void AppUpdateFlow::dismiss() {
  const UpdateState current = value();
  if (current.phase == UpdatePhase::downloading) {
    cancelDownload();
    return;
  }
  if (current.phase == UpdatePhase::upToDate ||
      (current.phase == UpdatePhase::failed && current.failedStep == "check")) {
    setState(UpdateState{});
    return;
  }
  if (!current.offer || (current.phase != UpdatePhase::available && current.phase != UpdatePhase::ready)) return;
  setState(current.copyWith({.dismissed = true}));
  storeDismissed(current.offer->version);
}

async::Future<void> AppUpdateFlow::retry() {
  const UpdateState current = value();
  if (current.failedStep == "check" || !current.offer) {
    const UpdateCheckOrigin trigger =
        current.trigger == UpdateCheckOrigin::automatic ? UpdateCheckOrigin::manual : current.trigger;
    return check(trigger);
  }
  if (current.failedStep == "install" && current.method && _file) {
    setState(current.copyWith({.phase = UpdatePhase::ready}));
    return restartToUpdate();
  }
  setState(current.copyWith({.phase = UpdatePhase::available}));
  return download().then([](bool) {});
}

void AppUpdateFlow::linuxCommandCopied() {
  json::Json properties = baseProperties();
  properties["action"] = "copy_command";
  if (value().method) properties["method"] = std::string(updateInstallMethodName(*value().method));
  record("update_linux_action", std::move(properties));
}

// ---- install

async::Future<void> AppUpdateFlow::restartToUpdate() { return installTask().future(); }

async::Task<> AppUpdateFlow::installTask() {
  const UpdateState current = value();
  if (current.phase != UpdatePhase::ready || _installing || !current.method || !current.offer) co_return;
  _installing = true;
  struct Installing {
    bool& flag;
    ~Installing() { flag = false; }
  } installing{_installing};
  const async::Future<bool> asked = vpnUp(_env.isVpnUp).future();
  const bool up = co_await asked;
  const std::string method(updateInstallMethodName(*current.method));
  json::Json started = baseProperties();
  started["method"] = method;
  started["vpn_connected"] = up;
  record("update_install_started", std::move(started));
  std::optional<UpdateFailure> failure;
  try {
    if (*current.method != UpdateInstallMethod::innoSilent) fail(UpdateFailureKind::install, "platform");
    const async::Future<void> installed = installWindows(up, *current.offer).future();
    co_await installed;
  } catch (const UpdateFailureError& e) {
    failure = e.failure();
  } catch (const std::exception& e) {
    log::debug("update", std::string("[AppUpdater] install: ") + e.what());
    failure = UpdateFailure{.kind = UpdateFailureKind::install, .reason = "unexpected"};
  }
  if (failure) {
    setFailed(*failure, "install");
    json::Json failed = baseProperties();
    failed["method"] = method;
    failed["reason"] = failure->reason;
    record("update_install_failed", std::move(failed));
  }
}

async::Task<> AppUpdateFlow::installWindows(bool vpnWasUp, UpdateOffer offer) {
  if (!_file || !_fileEntry) fail(UpdateFailureKind::install, "no_file");
  const std::string path = *_file;
  const ReleaseFile entry = *_fileEntry;
  setState(value().copyWith({.phase = UpdatePhase::installing}));
  // The kept file is checked again before anything is stopped: only a file of the updates
  // folder, exactly as the signed manifest describes it, is handed to the elevated launch.
  std::shared_ptr<UpdateDownloader> files = downloader();
  if (!insideFolder(path, files->folder())) {
    _file.reset();
    fail(UpdateFailureKind::integrity, "setup_outside");
  }
  const async::Future<bool> intact = files->matches(path, entry.bytes, entry.sha256).future();
  if (!co_await intact) {
    std::error_code ignored;
    fs::remove(path, ignored);
    _file.reset();
    fail(UpdateFailureKind::integrity, "sha256");
  }
  std::shared_ptr<Preferences> prefs = co_await preferences();
  if (vpnWasUp) {
    if (prefs) {
      try {
        const async::Future<bool> marked =
            prefs->setInt(kReconnectMarkKey, time::toUnixMillis(currentExecutor().clock().wallNow()));
        co_await marked;
      } catch (const std::exception&) {
      }
    }
    if (_env.disconnectVpn) {
      try {
        const async::Future<void> stopped = _env.disconnectVpn();
        co_await stopped;
      } catch (const std::exception& e) {
        log::debug("update", std::string("[AppUpdater] disconnect before install: ") + e.what());
      }
    }
  }
  if (prefs) {
    try {
      std::vector<std::string> pending;
      pending.push_back(offer.version);
      pending.push_back(_env.appVersion ? _env.appVersion() : std::string());
      pending.push_back(std::string(updateInstallMethodName(UpdateInstallMethod::innoSilent)));
      pending.push_back(time::formatIso8601(currentExecutor().clock().wallNow()));
      const async::Future<bool> written = prefs->setStringList(kPendingInstallKey, std::move(pending));
      co_await written;
    } catch (const std::exception&) {
    }
  }
  int code = 31;
  std::exception_ptr launchError;
  try {
    if (!_env.processRunner) throw std::logic_error("the updater has no process runner");
    const UpdateLaunch launch = windowsLaunch(path);
    const async::Future<int> started = _env.processRunner->run(launch);
    code = co_await started;
  } catch (...) {
    launchError = std::current_exception();
  }
  if (launchError || code != 0) {
    // Nothing was started: the install's preparations are undone in this run.
    if (prefs) {
      try {
        const async::Future<bool> removed = prefs->remove(kPendingInstallKey);
        co_await removed;
      } catch (const std::exception&) {
      }
    }
    if (vpnWasUp) {
      const async::Future<bool> consumed = AppUpdater::consumeReconnectAfterUpdate();
      co_await consumed;
      _reconnectRequests.setValue(_reconnectRequests.value() + 1);
    }
    if (launchError) std::rethrow_exception(launchError);
    fail(UpdateFailureKind::install, launchFailureReason(code));
  }
  const async::Future<void> paused = async::delay(kExitDelay);
  co_await paused;
  if (_env.flushPreferences) {
    try {
      const async::Future<void> flushed = _env.flushPreferences();
      co_await flushed;
    } catch (const std::exception&) {
    }
  }
  if (_env.exitApp) _env.exitApp();
}

// ---- VPN watch

void AppUpdateFlow::onVpnRevision() {
  if (value().phase != UpdatePhase::ready) return;
  refreshVpnFlag().future().ignore();
}

async::Task<> AppUpdateFlow::refreshVpnFlag() {
  const async::Future<bool> asked = vpnUp(_env.isVpnUp).future();
  const bool up = co_await asked;
  if (value().phase == UpdatePhase::ready && value().vpnConnected != up) {
    setState(value().copyWith({.vpnConnected = up}));
  }
}

// ---- the install of an earlier run

async::Future<void> AppUpdateFlow::ensurePendingInstallReported() {
  if (!_pendingReport) _pendingReport = reportFinishedInstall().future();
  return *_pendingReport;
}

async::Task<> AppUpdateFlow::reportFinishedInstall() {
  try {
    std::shared_ptr<Preferences> prefs = co_await preferences();
    if (!prefs) co_return;
    const std::optional<std::vector<std::string>> pending = prefs->getStringList(kPendingInstallKey);
    if (!pending || pending->size() < 4) co_return;
    const std::vector<std::string> record_ = *pending;
    const std::string appVersion = _env.appVersion ? _env.appVersion() : std::string();
    const std::optional<AppVersion> target = AppVersion::tryParse(record_[0]);
    const std::optional<AppVersion> own = AppVersion::tryParse(appVersion);
    if (target && own && AppVersion::compareFull(*own, *target) >= 0) {
      const async::Future<bool> removed = prefs->remove(kPendingInstallKey);
      co_await removed;
      if (value().phase == UpdatePhase::failed) setState(UpdateState{});
      try {
        if (_env.downloader) downloader()->prune(std::nullopt);
      } catch (const std::exception& e) {
        log::debug("update", std::string("[AppUpdater] prune after install: ") + e.what());
      }
      record("update_installed",
             {{"platform", kPlatform}, {"from", record_[1]}, {"to", appVersion}, {"method", record_[2]}});
      co_return;
    }
    const std::string& method = record_[2];
    const std::optional<time::MicroTime> at = time::parseIso8601(record_[3]);
    if (method != "innoSilent" && method != "macReplace" && at) {
      const auto since = currentExecutor().clock().wallNow().time_since_epoch() -
                         std::chrono::duration_cast<time::Duration>(at->time_since_epoch());
      if (since <= kNotAppliedGrace) co_return;
    }
    const async::Future<bool> removed = prefs->remove(kPendingInstallKey);
    co_await removed;
    storeDismissed(record_[0]);
    record("update_install_failed", {{"platform", kPlatform},
                                     {"version", record_[0]},
                                     {"installed", appVersion},
                                     {"method", method},
                                     {"reason", "not_applied"}});
  } catch (const std::exception& e) {
    log::debug("update", std::string("[AppUpdater] pending install: ") + e.what());
  }
}

// ---- dismissal memory

async::Future<bool> AppUpdateFlow::isDismissed(std::string version) {
  return Preferences::getInstance().then([version](const std::shared_ptr<Preferences>& prefs) {
    const std::optional<std::string> stored = prefs ? prefs->getString(kDismissedVersionKey) : std::nullopt;
    if (!stored) return false;
    if (*stored == version) return true;
    const std::optional<AppVersion> s = AppVersion::tryParse(*stored);
    const std::optional<AppVersion> v = AppVersion::tryParse(version);
    return s && v && AppVersion::compareFull(*s, *v) >= 0;
  });
}

void AppUpdateFlow::storeDismissed(std::string version) {
  Preferences::getInstance()
      .then([version](const std::shared_ptr<Preferences>& prefs) {
        if (prefs) prefs->setString(kDismissedVersionKey, version).ignore();
      })
      .ignore();
}

void AppUpdateFlow::reset() {
  setState(UpdateState{});
  _inFlight = false;
  _hasRun = false;
  _installing = false;
  _cancel.reset();
  _file.reset();
  _fileEntry.reset();
  _lastReported.reset();
}

}  // namespace korvel::app
