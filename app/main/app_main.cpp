/*
 * Drives the application's start as two coroutines over one set of hooks: runMain prepares the
 * process and shows the first screen, runStartup does the work behind it. Most hooks go through
 * one of four wrappers, chosen by what a slow or failing hook may hold up: run for plain calls,
 * settle for waits without a bound, bounded for waits of at most 4 s, detach for work nobody waits
 * for. The coroutines take the object as a shared pointer, so it stays alive while they are
 * suspended. runMain leaves the preferences note, the boot failures and the TV flag for
 * runStartup, so main() has to get that far before startup() is called.
 */
#include "app/main/app_main.h"

#include <algorithm>
#include <chrono>

#include "app/services/polling/api_backoff.h"
#include "app/services/network_events/network_wake_watch.h"
#include "app/utils/call_hook.h"
#include "app/utils/failure_of.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/l10n/locale.h"

namespace korvel::app {

using toolkit::async::describe;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::typeNameOf;

namespace {

constexpr std::string_view kTag = "STARTUP";

void startupLog(const std::string& text) { log::debug(kTag, text); }

// An empty hook is skipped, so a caller may fill in just part of StartupSteps. An exception ends
// here as a log line, which lets the steps after it run.
void run(const StartupSteps::Call& hook) {
  if (!hook) return;
  try {
    hook();
  } catch (...) {
    startupLog("step failed: " + describe(std::current_exception()));
  }
}

// Work started and not waited for: a failure it did not handle itself is logged.
template <class T>
void detach(std::string what, Future<T> work) {
  // The callback owns its copy of the name, because detach returns before the work is done.
  work.onComplete([what = std::move(what)](const Future<T>& done) {
    if (std::exception_ptr e = done.error()) startupLog(what + " failed: " + describe(e));
  });
}

// An unbounded restore: its failure is logged and the entry goes on.
Task<> settle(std::string what, Future<void> work) {
  // failureOf hands the error back as a value, so a failed restore does not throw into runMain and
  // end the start.
  const std::exception_ptr failure = co_await failureOf(std::move(work));
  if (failure) startupLog(what + " failed: " + describe(failure));
}

}  // namespace

std::shared_ptr<AppMain> AppMain::create(StartupSteps steps) { return std::make_shared<AppMain>(std::move(steps)); }

// An executor must be current at construction; AppRun opens a scope for this before it calls
// create(). The time-outs and the delayed cache migration use the executor kept here.
AppMain::AppMain(StartupSteps steps)
    : _steps(std::move(steps)), _executor(toolkit::async::detail::requireCurrentExecutor("AppMain")) {}

Future<void> AppMain::main(std::vector<std::string> arguments) {
  // The arguments of a second call are dropped, since the stored operation is answered without
  // looking at them.
  if (!_main.valid()) _main = runMain(shared_from_this(), std::move(arguments)).future();
  return _main;
}

Future<void> AppMain::startup() {
  // Without this guard a second call would add the account, wake and backoff listeners again.
  if (!_startup.valid()) _startup = runStartup(shared_from_this()).future();
  return _startup;
}

Future<void> AppMain::bounded(std::string name, StartupSteps::Step step) {
  return runBounded(shared_from_this(), std::move(name), std::move(step)).future();
}

Future<void> AppMain::refreshTokenOnce() { return runRefreshTokenOnce(shared_from_this()).future(); }

Task<> AppMain::runMain(Self self, std::vector<std::string> arguments) {
  // The reference stays valid across the waits below because self, held by the coroutine, owns the
  // steps.
  StartupSteps& s = self->_steps;
  run(s.beginStartTiming);
  // Copied, not moved: the arguments are searched again for the TV flag further down.
  self->_desktopLaunchArgs = arguments;
  run(s.initialiseBinding);
  run(s.installReconnectHoldHttpOverrides);
  run(s.installLifecycleTracking);
  run(s.installPreferencesStore);
  run(s.installExitHook);
  run(s.installErrorHooks);
  run(s.installTrustAnchors);
  run(s.registerFontLicence);
  run(s.installNopayBoot);

  co_await ensurePreferencesReadable(self);
  // The restores are waited for one after another and have no time bound, so these hooks must
  // complete by themselves or the first screen never comes. The detached work below starts after
  // both have settled, whether they succeeded or not.
  co_await settle("domain configuration restore", callHook(s.restoreDomainConfig));
  co_await settle("api base restore", callHook(s.restoreApiEndpoint));
  detach("api base warm-up", callHook(s.warmUpApiEndpoint));
  detach("domain configuration refresh", callHook(s.refreshDomainConfig));
  detach("poll policy restore", callHook(s.restorePollPolicy));
  detach("offline-first restore", callHook(s.restoreOfflineFirst));
  run(s.registerCacheMigrators);
  if (s.migrateCaches) {
    // The delayed task holds a copy of the hook and not this object, so it does not depend on
    // AppMain still being there 8 s later. The delay counts from this point, not from the first
    // frame.
    StartupSteps::Step migrate = s.migrateCaches;
    self->_executor.postAfter(kCacheMigrationDelay, [migrate] { detach("cache migration", callHook(migrate)); });
  }
  co_await settle("website origin restore", callHook(s.restoreSiteEndpoint));
  run(s.installSiteBaseSource);
  detach("website origin selection", callHook(s.selectSiteEndpoint));

  // False means that loading failed or took over 3 s. The first screen is then given a language
  // from the device: "pt-BR" is cut to "pt" before it is made canonical, and a code without a
  // separator is passed whole.
  const bool translated = co_await loadTranslations(self);
  std::optional<std::string> startLocale;
  if (!translated) {
    const std::string device = s.deviceLanguage ? s.deviceLanguage() : std::string("en");
    startLocale = toolkit::l10n::canonicalLanguageCode(device.substr(0, device.find_first_of("-_")));
  }

  // The argument must match exactly. The flag is set before the first screen because runStartup,
  // begun from there, reads it to decide what to wait for and what to leave out.
  self->_tvMode = std::find(arguments.begin(), arguments.end(), kTelevisionArgument) != arguments.end();
  if (s.adoptTvMode) s.adoptTvMode(arguments);
  co_await loadClientIdentity(self);
  co_await checkNativeDraxo(self);
  run(s.startFoldRegions);
  // Called without run(), so an exception here fails the future main() answers, which AppRun logs,
  // instead of being passed over as a skipped step.
  if (s.showFirstScreen) s.showFirstScreen(startLocale);
  // Comes after the screen is attached and gets the scheduler as an argument, so the timing hook
  // can place its own work after a frame.
  if (s.recordStartTiming) s.recordStartTiming(s.scheduleAfterFrame);
}

Task<> AppMain::ensurePreferencesReadable(Self self) {
  // The future is kept in a variable because it is read twice: first for its error, then, once it
  // is known to have succeeded, for its value. The value is an optional note that
  // reportBootFailures sends later.
  Future<std::optional<std::string>> repair = callHook(self->_steps.ensurePreferencesReadable);
  const std::exception_ptr failure = co_await failureOf(repair);
  if (failure) {
    startupLog("preferences repair failed: " + describe(failure));
  } else {
    self->_prefsNote = repair.value();
  }
}

Task<bool> AppMain::loadTranslations(Self self) {
  const std::exception_ptr failure =
      co_await failureOf(toolkit::async::timeout(callHook(self->_steps.loadTranslations), kTranslationsBound, self->_executor));
  if (!failure) co_return true;
  // The stored entry has just the error's type, as it goes into the boot report; the full
  // description goes to the log.
  self->_bootFailures.push_back("localization: " + typeNameOf(failure));
  startupLog("localization init skipped: " + describe(failure));
  co_return false;
}

Task<> AppMain::loadClientIdentity(Self self) {
  // On time-out the identity is applied with what is known by then.
  (void)co_await failureOf(toolkit::async::timeout(callHook(self->_steps.loadClientIdentity), kClientIdentityBound, self->_executor));
  // Runs after a load that succeeded, failed or timed out alike.
  run(self->_steps.applyClientIdentity);
}

Task<> AppMain::checkNativeDraxo(Self self) {
  // Only waited for: the check marks the engine missing by itself, and the answer (false on
  // time-out) is not used here.
  (void)co_await failureOf(toolkit::async::timeout(callHook(self->_steps.nativeDraxoAvailable), kNativeCheckBound, self->_executor));
}

Task<> AppMain::runBounded(Self self, std::string name, StartupSteps::Step step) {
  // Set before the hook is called and not cleared afterwards, so currentStep() names the bounded
  // step started last, even while later unbounded work is going on.
  self->_currentStep = name;
  const std::exception_ptr failure = co_await failureOf(toolkit::async::timeout(callHook(step), kStepBound, self->_executor));
  if (failure) startupLog(name + " skipped: " + describe(failure));
}

// The four loads run in sequence and share the single 4 s bound of their caller. A failure leaves
// the rest out: if the second load fails, the third and fourth are not called, and the whole is
// logged as one skipped step.
Task<> AppMain::vpnListCache(Self self) {
  StartupSteps& s = self->_steps;
  co_await callHook(s.loadVpnConnectionHistory);
  co_await callHook(s.loadPairSelectionMigration);
  co_await callHook(s.primeActiveServicesCache);
  co_await callHook(s.loadPreferredProtocol);
}

Task<> AppMain::runStartup(Self self) {
  StartupSteps& s = self->_steps;
  // First, because the token refresh and the backoff listener below ask whether the user is signed
  // in.
  co_await self->bounded("session restore", s.restoreSession);
  detach("draxo forget debt", callHook(s.settleDraxoAlwaysOnForgetDebt));
  self->reportBootFailures();
  if (s.recordAppOpen) detach("app open", callHook<void>([&s] { return s.recordAppOpen(true); }));
  self->installNetworkBackoff();
  co_await self->startVpnListCache();
  co_await self->bounded("on-demand flag", s.syncKillSwitchFromNative);
  // This and the token refresh are started and not awaited. They need no detach, since both bound
  // their wait and log their own failure.
  preloadHealthCheck(self);
  runRefreshTokenOnce(self);
  run(s.installSpeedTests);
  co_await self->bounded("cli control socket", s.applyCliControlPreference);
  detach("cli control server", callHook(s.startCliControlServer));

  Future<void> notifications = self->startNotifications();
  // A television goes straight on; elsewhere the push work below starts after the notification
  // step has finished or used up its 4 s.
  if (!self->_tvMode) co_await notifications;
  detach("push open", callHook(s.startPushOpen));
  run(s.createBlockedPushFallback);
  run(s.startReminderScheduler);
  detach("push registration", callHook(s.registerPush));
  detach("ads attribution", callHook(s.reportAppleAdsAttribution));
  detach("install attribution", callHook(s.startInstallAttribution));
  detach("app instance report", callHook(s.reportGa4AppInstance));
  if (!self->_tvMode) {
    run(s.startUpdater);
    run(s.installAppMenuBridge);
  }
  if (s.accountRevision) {
    StartupSteps* steps = &self->_steps;  // the listener lives as long as this object
    // The listener takes a plain pointer: a shared one would let the object keep itself alive
    // through its own listener. It does nothing while signed out.
    self->_listeners.push_back(s.accountRevision->addScopedListener([steps] {
      if (!steps->signedIn || !steps->signedIn()) return;
      detach("install attribution", callHook(steps->attachInstallAttribution));
      detach("app instance report", callHook(steps->reportGa4AppInstance));
    }));
  }
  detach("renewal restore", callHook(s.restoreServiceRenewal));
  detach("change-ip restore", callHook(s.restoreChangeIp));
  detach("vpn open restore", callHook(s.restoreVpnOpen));
  // One future serves two readers: detach logs its failure, and the referral match receives it so
  // that it can wait for the share links.
  Future<void> shareLinks = callHook(s.startShareLinks);
  detach("share links", shareLinks);
  if (s.matchDeferredReferrals) {
    auto match = s.matchDeferredReferrals;
    detach("deferred referral", callHook<void>([match, shareLinks] { return match(shareLinks); }));
  }
  // Marks the end of the ordered steps; detached work may still be running.
  self->_currentStep = std::string(kDoneStep);
}

Future<void> AppMain::startVpnListCache() {
  std::weak_ptr<AppMain> weak = weak_from_this();
  // After a time-out this lambda may be gone while the loads go on. They stay valid because
  // vpnListCache is a static coroutine that holds its own shared pointer.
  return bounded("vpn list cache", [weak] {
    Self me = weak.lock();
    return me ? vpnListCache(me).future() : toolkit::async::makeReadyFuture();
  });
}

Future<void> AppMain::startNotifications() {
  std::weak_ptr<AppMain> weak = weak_from_this();
  // The tap handler can be called long after the start, so it holds the object weakly; a tap that
  // comes after the object is gone does nothing.
  StartupSteps::Notification onTap = [weak](std::string payload, std::optional<int> id) {
    Self me = weak.lock();
    if (me && me->_steps.openFromNotification) me->_steps.openFromNotification(std::move(payload), id);
  };
  StartupSteps::Step step;
  if (_steps.initNotifications) {
    step = [init = _steps.initNotifications, onTap, tapReady = _steps.waitForRootNavigator] {
      return init(onTap, tapReady);
    };
  }
  return bounded("notifications", std::move(step));
}

// Links waking, backoff and token: a wake event resets the backoff under the event's name and
// clears the health race backoff, while the listener on resets() forgets the last automatic
// refresh and, when signed in, starts a token keep-fresh.
void AppMain::installNetworkBackoff() {
  StartupSteps* s = &_steps;  // the listeners live as long as this object
  if (s->wakeWatch) {
    NetworkWakeWatch* watch = s->wakeWatch;
    _listeners.push_back(watch->events().addScopedListener([s, watch] {
      const std::optional<NetworkWakeEvent>& event = watch->events().value();
      if (!event) return;
      if (s->backoff) s->backoff->reset(event->name());
      run(s->clearHealthRaceBackoff);
    }));
  }
  if (s->backoff) {
    _listeners.push_back(s->backoff->resets().addScopedListener([s] {
      run(s->forgetLastAutoRefresh);
      if (s->signedIn && s->signedIn()) detach("token keep-fresh", callHook(s->keepTokenFresh));
    }));
  }
  // Started after both listeners are in place, so an event raised during start() finds them.
  if (s->wakeWatch) s->wakeWatch->start();
  callHook(s->reportTunnelNetworkCheck).ignore();
}

Task<> AppMain::preloadHealthCheck(Self self) {
  Future<std::optional<std::string>> check =
      toolkit::async::timeout(callHook(self->_steps.healthCheck), kStepBound, self->_executor);
  const std::exception_ptr failure = co_await failureOf(check);
  // Three outcomes: an error or time-out, a message when the check itself reports a problem, and
  // no value when all went well. The token refresh reads its result the same way.
  if (failure) {
    startupLog("health check skipped: " + describe(failure));
  } else if (const std::optional<std::string>& message = check.value()) {
    log::debug("", "HealthCheck failure = " + *message);
  } else {
    log::debug("", "HealthCheck done");
  }
}

Task<> AppMain::runRefreshTokenOnce(Self self) {
  // A missing signedIn hook counts as signed out.
  if (!self->_steps.signedIn || !self->_steps.signedIn()) co_return;
  Future<std::optional<std::string>> refresh =
      toolkit::async::timeout(callHook(self->_steps.refreshToken), kStepBound, self->_executor);
  const std::exception_ptr failure = co_await failureOf(refresh);
  if (failure) {
    startupLog("token refresh skipped: " + describe(failure));
  } else if (const std::optional<std::string>& message = refresh.value()) {
    log::debug("", "RefreshToken failure = " + *message);
  } else {
    log::debug("", "RefreshToken updated");
  }
}

void AppMain::reportBootFailures() {
  std::vector<std::string> entries;
  if (_prefsNote) entries.push_back(*_prefsNote);
  entries.insert(entries.end(), _bootFailures.begin(), _bootFailures.end());
  if (entries.empty() || !_steps.appError) return;
  std::string text = "startup_boot ";
  // A note "a" and a failure "localization: B" give "startup_boot a; localization: B".
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "; " : "") + entries[i];
  _steps.appError(text, "startup_boot");
}

void AppMain::reportStartupGate(const std::string& kind, const std::string& step, std::int64_t waitedMs) {
  if (!_steps.appError) return;
  _steps.appError("startup_" + kind + " step=" + step + " waited_ms=" + std::to_string(waitedMs), "startup_gate");
}

Future<NetworkResetReport> AppMain::resetWindowsNetwork() {
  // resetRunnerNetwork is handed no executor, so the app's one is made current for the call,
  // whatever the caller was running under.
  toolkit::async::Executor::Scope scope(_executor);
  std::vector<RunnerStop> stops = _steps.networkStops ? _steps.networkStops() : std::vector<RunnerStop>{};
  return resetRunnerNetwork(std::move(stops), kResetNetworkBound);
}

Future<bool> AppMain::openStartupSupport() {
  const std::string device = _steps.deviceLanguage ? _steps.deviceLanguage() : std::string("en");
  const std::string language = toolkit::l10n::canonicalLanguageCode(device.substr(0, device.find_first_of("-_")));
  const std::string origin = _steps.siteOrigin ? _steps.siteOrigin() : std::string();
  if (!_steps.openInBrowser) return toolkit::async::makeReadyFuture(false);
  const std::string url = startupSupportUri(origin, language);
  try {
    return _steps.openInBrowser(url);
  } catch (...) {
    // A launcher that throws at once becomes a failed future, so the caller has one way of failure
    // to handle.
    return toolkit::async::makeFailedFuture<bool>(std::current_exception());
  }
}

std::string startupSupportUri(std::string_view siteOrigin, std::string_view language) {
  // Region, script and case are dropped: "zh-Hant" becomes "zh" and gives "/cn/support", "RU"
  // gives "/ru/support", and "de" gives plain "/support". The origin must not end in a slash, or
  // the path would start with two.
  const std::string code = text::asciiLower(language.substr(0, language.find_first_of("-_")));
  std::string prefix;
  if (code == "ru") {
    prefix = "/ru";
  } else if (code == "zh") {
    prefix = "/cn";
  }
  return std::string(siteOrigin) + prefix + "/support";
}

}  // namespace korvel::app
