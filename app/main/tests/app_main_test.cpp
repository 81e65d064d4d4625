#include "app/main/app_main.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/token_refresh/token_refresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/network_events/network_wake_watch.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/toolkit/async/random_source.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::makeFailedFuture;
using toolkit::async::makeReadyFuture;
using toolkit::async::StateError;

class AppMainTest : public testing::AppLoopTest {
 protected:
  // Every hook records its name and the virtual time it ran at, and completes at once.
  StartupSteps recordingSteps() {
    StartupSteps s;
    auto call = [this](std::string name) { return [this, name] { note(name); }; };
    auto step = [this](std::string name) {
      return [this, name] {
        note(name);
        return makeReadyFuture();
      };
    };
    s.beginStartTiming = call("beginStartTiming");
    s.initialiseBinding = call("initialiseBinding");
    s.installReconnectHoldHttpOverrides = call("installReconnectHoldHttpOverrides");
    s.installLifecycleTracking = call("installLifecycleTracking");
    s.installPreferencesStore = call("installPreferencesStore");
    s.installExitHook = call("installExitHook");
    s.installErrorHooks = call("installErrorHooks");
    s.installTrustAnchors = call("installTrustAnchors");
    s.registerFontLicence = call("registerFontLicence");
    s.installNopayBoot = call("installNopayBoot");
    s.ensurePreferencesReadable = [this] {
      note("ensurePreferencesReadable");
      return makeReadyFuture(prefsNote);
    };
    s.restoreDomainConfig = step("restoreDomainConfig");
    s.restoreApiEndpoint = step("restoreApiEndpoint");
    s.warmUpApiEndpoint = step("warmUpApiEndpoint");
    s.refreshDomainConfig = step("refreshDomainConfig");
    s.restorePollPolicy = step("restorePollPolicy");
    s.restoreOfflineFirst = step("restoreOfflineFirst");
    s.registerCacheMigrators = call("registerCacheMigrators");
    s.migrateCaches = step("migrateCaches");
    s.restoreSiteEndpoint = step("restoreSiteEndpoint");
    s.installSiteBaseSource = call("installSiteBaseSource");
    s.selectSiteEndpoint = step("selectSiteEndpoint");
    s.loadTranslations = step("loadTranslations");
    s.deviceLanguage = [] { return std::string("iw"); };
    s.adoptTvMode = [this](const std::vector<std::string>&) { note("adoptTvMode"); };
    s.loadClientIdentity = step("loadClientIdentity");
    s.applyClientIdentity = call("applyClientIdentity");
    s.nativeDraxoAvailable = [this] {
      note("nativeDraxoAvailable");
      return makeReadyFuture(true);
    };
    s.startFoldRegions = call("startFoldRegions");
    s.showFirstScreen = [this](std::optional<std::string> locale) {
      note("showFirstScreen");
      shownLocale = locale;
    };
    s.scheduleAfterFrame = [](std::function<void()> once) { once(); };
    s.recordStartTiming = [this](const StartupSteps::ScheduleAfterFrame&) { note("recordStartTiming"); };

    s.restoreSession = step("restoreSession");
    s.settleDraxoAlwaysOnForgetDebt = step("settleDraxoAlwaysOnForgetDebt");
    s.recordAppOpen = [this](bool cold) {
      note(cold ? "recordAppOpen(cold)" : "recordAppOpen(warm)");
      return makeReadyFuture();
    };
    s.loadVpnConnectionHistory = step("loadVpnConnectionHistory");
    s.loadPairSelectionMigration = step("loadPairSelectionMigration");
    s.primeActiveServicesCache = step("primeActiveServicesCache");
    s.loadPreferredProtocol = step("loadPreferredProtocol");
    s.syncKillSwitchFromNative = step("syncKillSwitchFromNative");
    s.healthCheck = [this] {
      note("healthCheck");
      return makeReadyFuture(std::optional<std::string>());
    };
    s.refreshToken = [this] {
      note("refreshToken");
      return makeReadyFuture(std::optional<std::string>());
    };
    s.installSpeedTests = call("installSpeedTests");
    s.applyCliControlPreference = step("applyCliControlPreference");
    s.startCliControlServer = step("startCliControlServer");
    s.initNotifications = [this](StartupSteps::Notification onTap, StartupSteps::TapReady) {
      note("initNotifications");
      tapHandler = std::move(onTap);
      return makeReadyFuture();
    };
    s.startPushOpen = step("startPushOpen");
    s.createBlockedPushFallback = call("createBlockedPushFallback");
    s.startReminderScheduler = call("startReminderScheduler");
    s.registerPush = step("registerPush");
    s.reportAppleAdsAttribution = step("reportAppleAdsAttribution");
    s.startInstallAttribution = step("startInstallAttribution");
    s.reportGa4AppInstance = step("reportGa4AppInstance");
    s.startUpdater = call("startUpdater");
    s.installAppMenuBridge = call("installAppMenuBridge");
    s.attachInstallAttribution = step("attachInstallAttribution");
    s.restoreServiceRenewal = step("restoreServiceRenewal");
    s.restoreChangeIp = step("restoreChangeIp");
    s.restoreVpnOpen = step("restoreVpnOpen");
    s.startShareLinks = step("startShareLinks");
    s.matchDeferredReferrals = [this](Future<void>) {
      note("matchDeferredReferrals");
      return makeReadyFuture();
    };
    s.signedIn = [this] { return signedIn; };
    s.accountRevision = &accountRevision;
    s.wakeWatch = &wakeWatch;
    s.backoff = &backoff;
    s.clearHealthRaceBackoff = call("clearHealthRaceBackoff");
    s.forgetLastAutoRefresh = call("forgetLastAutoRefresh");
    s.keepTokenFresh = step("keepTokenFresh");
    s.reportTunnelNetworkCheck = step("reportTunnelNetworkCheck");
    s.appError = [this](const std::string& text, const std::string& place) { appErrors.push_back({text, place}); };
    s.openFromNotification = [this](std::string payload, std::optional<int>) { note("open " + payload); };
    return s;
  }

  void note(const std::string& name) {
    order.push_back(name);
    at[name] = clock.now();
  }
  // A hook that never completes (its completer is kept so nothing breaks the promise).
  StartupSteps::Step hanging(std::string name) {
    return [this, name] {
      note(name);
      hung.emplace_back(executor);
      return hung.back().future();
    };
  }
  StartupSteps::Step failing(std::string name) {
    return [this, name] {
      note(name);
      return makeFailedFuture<void>(std::make_exception_ptr(StateError(name + " broke")));
    };
  }
  std::shared_ptr<AppMain> make(StartupSteps steps) {
    toolkit::async::Executor::Scope scope(executor);
    return AppMain::create(std::move(steps));
  }
  // The index of `name` in the order, or -1.
  int indexOf(const std::string& name) const {
    auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  }
  time::Duration ranAt(const std::string& name) { return at.at(name) - start; }
  std::vector<std::string> skipLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : logs.formatted()) {
      if (line.find(" skipped: ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> order;
  std::map<std::string, time::MonoTime> at;
  time::MonoTime start = clock.now();
  std::optional<std::string> prefsNote;
  std::optional<std::optional<std::string>> shownLocale;
  StartupSteps::Notification tapHandler;
  std::vector<std::pair<std::string, std::string>> appErrors;
  std::vector<Completer<void>> hung;
  std::vector<Completer<bool>> hungBool;
  std::vector<Completer<std::optional<std::string>>> hungText;
  bool signedIn = false;
  toolkit::async::ValueNotifier<int> accountRevision{0};
  NetworkWakeWatch wakeWatch;
  toolkit::async::SeededRandomSource random{7};
  ApiBackoff backoff{clock, random};
};

TEST_F(AppMainTest, EntryPreparesInOrderAndShowsTheFirstScreen) {
  auto app = make(recordingSteps());
  settle(app->main({"--korvel-login"}));
  const std::vector<std::string> expected = {
      "beginStartTiming", "initialiseBinding", "installReconnectHoldHttpOverrides", "installLifecycleTracking",
      "installPreferencesStore", "installExitHook", "installErrorHooks", "installTrustAnchors",
      "registerFontLicence", "installNopayBoot", "ensurePreferencesReadable", "restoreDomainConfig",
      "restoreApiEndpoint", "warmUpApiEndpoint", "refreshDomainConfig", "restorePollPolicy", "restoreOfflineFirst",
      "registerCacheMigrators", "restoreSiteEndpoint", "installSiteBaseSource", "selectSiteEndpoint",
      "loadTranslations", "adoptTvMode", "loadClientIdentity", "applyClientIdentity", "nativeDraxoAvailable",
      "startFoldRegions", "showFirstScreen", "recordStartTiming"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(app->desktopLaunchArgs(), std::vector<std::string>{"--korvel-login"});
  ASSERT_TRUE(shownLocale.has_value());
  EXPECT_EQ(*shownLocale, std::nullopt) << "translations in time: no start locale";
  EXPECT_TRUE(app->bootFailures().empty());
  EXPECT_FALSE(app->tvMode());
  EXPECT_EQ(app->currentStep(), "") << "no start-up step ran yet";

  executor.advance(7999ms);
  EXPECT_EQ(indexOf("migrateCaches"), -1) << "the cache migration waits 8 s";
  executor.advance(1ms);
  EXPECT_EQ(order.back(), "migrateCaches");
  EXPECT_EQ(ranAt("migrateCaches"), 8s);
}

TEST_F(AppMainTest, SlowPreparationStepsAreCutAtTheirBoundsAndTheScreenStillShows) {
  StartupSteps steps = recordingSteps();
  steps.loadTranslations = hanging("loadTranslations");
  steps.loadClientIdentity = hanging("loadClientIdentity");
  steps.nativeDraxoAvailable = [this] {
    note("nativeDraxoAvailable");
    hungBool.emplace_back(executor);
    return hungBool.back().future();
  };
  auto app = make(steps);
  settle(app->main({}));

  EXPECT_EQ(ranAt("adoptTvMode"), 3s);
  EXPECT_EQ(ranAt("applyClientIdentity"), 4s) << "the identity is applied anyway after 1 s";
  EXPECT_EQ(ranAt("showFirstScreen"), 6s) << "at most 6 s of bounded waits";
  ASSERT_TRUE(shownLocale.has_value());
  EXPECT_EQ(*shownLocale, std::optional<std::string>("he")) << "the device language, deprecated code mapped";
  EXPECT_EQ(app->bootFailures(), std::vector<std::string>{"localization: TimeoutException"});
  EXPECT_TRUE(logs.contains("[STARTUP] localization init skipped: TimeoutException: timed out after 3000 ms"))
      << ::testing::PrintToString(logs.formatted());
}

TEST_F(AppMainTest, TranslationsThatFailNameTheErrorTypeAndTheStartupReportsThem) {
  StartupSteps steps = recordingSteps();
  steps.loadTranslations = failing("loadTranslations");
  prefsNote = "prefs_reset: PrefsFormatException";
  auto app = make(steps);
  settle(app->main({}));
  EXPECT_EQ(ranAt("showFirstScreen"), 0s);
  EXPECT_EQ(app->bootFailures(), std::vector<std::string>{"localization: StateError"});
  EXPECT_TRUE(logs.contains("[STARTUP] localization init skipped: StateError: loadTranslations broke"));

  settle(app->startup());
  ASSERT_EQ(appErrors.size(), 1u);
  EXPECT_EQ(appErrors[0].first, "startup_boot prefs_reset: PrefsFormatException; localization: StateError");
  EXPECT_EQ(appErrors[0].second, "startup_boot");
}

TEST_F(AppMainTest, NothingToReportMeansNoBootReport) {
  auto app = make(recordingSteps());
  settle(app->main({}));
  settle(app->startup());
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(AppMainTest, StartupStepsRunInOrderAndEndDone) {
  signedIn = true;
  auto app = make(recordingSteps());
  settle(app->main({}));
  order.clear();
  settle(app->startup());
  executor.runUntilIdle();
  const std::vector<std::string> expected = {
      "restoreSession", "settleDraxoAlwaysOnForgetDebt", "recordAppOpen(cold)", "reportTunnelNetworkCheck",
      "loadVpnConnectionHistory", "loadPairSelectionMigration", "primeActiveServicesCache", "loadPreferredProtocol",
      "syncKillSwitchFromNative", "healthCheck", "refreshToken", "installSpeedTests", "applyCliControlPreference",
      "startCliControlServer", "initNotifications", "startPushOpen", "createBlockedPushFallback",
      "startReminderScheduler", "registerPush", "reportAppleAdsAttribution", "startInstallAttribution",
      "reportGa4AppInstance", "startUpdater",
      "installAppMenuBridge", "restoreServiceRenewal", "restoreChangeIp", "restoreVpnOpen", "startShareLinks",
      "matchDeferredReferrals"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(app->currentStep(), "done");
  EXPECT_TRUE(wakeWatch.started());
  EXPECT_TRUE(logs.contains("HealthCheck done"));
  EXPECT_TRUE(logs.contains("RefreshToken updated"));
  EXPECT_TRUE(skipLines().empty());
  EXPECT_EQ(app->startup(), app->startup()) << "runs once";
}

TEST_F(AppMainTest, AHangingSessionRestoreIsCutAfterFourSecondsAndGoesOnInTheBackground) {
  StartupSteps steps = recordingSteps();
  steps.restoreSession = hanging("restoreSession");
  auto app = make(steps);
  settle(app->main({}));
  start = clock.now();
  Future<void> run = app->startup();
  executor.advance(3999ms);
  EXPECT_EQ(app->currentStep(), "session restore");
  EXPECT_EQ(indexOf("loadVpnConnectionHistory"), -1);
  executor.advance(1ms);
  EXPECT_EQ(ranAt("loadVpnConnectionHistory"), 4s) << "the cache step starts when the restore is cut";
  settle(run);
  EXPECT_EQ(skipLines(), std::vector<std::string>{
                             "[STARTUP] session restore skipped: TimeoutException: timed out after 4000 ms"});
  hung[0].complete();  // the restore finishes late, quietly
  executor.runUntilIdle();
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(AppMainTest, EveryBoundedStepHangingKeepsTheWholeStartBounded) {
  StartupSteps steps = recordingSteps();
  steps.restoreSession = hanging("restoreSession");
  steps.loadVpnConnectionHistory = hanging("loadVpnConnectionHistory");
  steps.syncKillSwitchFromNative = hanging("syncKillSwitchFromNative");
  steps.applyCliControlPreference = hanging("applyCliControlPreference");
  steps.initNotifications = [this](StartupSteps::Notification, StartupSteps::TapReady) {
    return hanging("initNotifications")();
  };
  auto app = make(steps);
  settle(app->main({}));
  start = clock.now();
  settle(app->startup());
  EXPECT_EQ(clock.now() - start, 20s) << "five bounded steps of 4 s";
  const std::vector<std::string> expected = {
      "[STARTUP] session restore skipped: TimeoutException: timed out after 4000 ms",
      "[STARTUP] vpn list cache skipped: TimeoutException: timed out after 4000 ms",
      "[STARTUP] on-demand flag skipped: TimeoutException: timed out after 4000 ms",
      "[STARTUP] cli control socket skipped: TimeoutException: timed out after 4000 ms",
      "[STARTUP] notifications skipped: TimeoutException: timed out after 4000 ms"};
  EXPECT_EQ(skipLines(), expected);
  EXPECT_EQ(indexOf("loadPairSelectionMigration"), -1) << "the cache step's later parts wait for the first";
  EXPECT_EQ(app->currentStep(), "done");
}

TEST_F(AppMainTest, AFailingStepIsLoggedAndTheNextStepRuns) {
  StartupSteps steps = recordingSteps();
  steps.loadPairSelectionMigration = failing("loadPairSelectionMigration");
  steps.syncKillSwitchFromNative = [this]() -> Future<void> {
    note("syncKillSwitchFromNative");
    throw std::runtime_error("thrown at once");
  };
  auto app = make(steps);
  settle(app->main({}));
  start = clock.now();
  settle(app->startup());
  EXPECT_EQ(clock.now() - start, 0s);
  EXPECT_EQ(indexOf("primeActiveServicesCache"), -1);
  EXPECT_GT(indexOf("syncKillSwitchFromNative"), indexOf("loadPairSelectionMigration"));
  const std::vector<std::string> expected = {
      "[STARTUP] vpn list cache skipped: StateError: loadPairSelectionMigration broke",
      "[STARTUP] on-demand flag skipped: std::runtime_error: thrown at once"};
  EXPECT_EQ(skipLines(), expected);
  EXPECT_EQ(app->currentStep(), "done");
}

TEST_F(AppMainTest, TelevisionStartsNotificationsWithoutWaitingAndNoUpdater) {
  StartupSteps steps = recordingSteps();
  steps.initNotifications = [this](StartupSteps::Notification, StartupSteps::TapReady) {
    return hanging("initNotifications")();
  };
  auto app = make(steps);
  settle(app->main({"--television"}));
  EXPECT_TRUE(app->tvMode());
  start = clock.now();
  settle(app->startup());
  EXPECT_EQ(clock.now() - start, 0s) << "the notifications step is not waited for";
  EXPECT_GE(indexOf("initNotifications"), 0);
  EXPECT_EQ(indexOf("startUpdater"), -1);
  EXPECT_EQ(indexOf("installAppMenuBridge"), -1);
  executor.advance(4s);
  EXPECT_TRUE(logs.contains("[STARTUP] notifications skipped: TimeoutException: timed out after 4000 ms"));
}

TEST_F(AppMainTest, NotificationTapsReachTheOpener) {
  auto app = make(recordingSteps());
  settle(app->main({}));
  settle(app->startup());
  ASSERT_TRUE(tapHandler);
  tapHandler("change_ip:42", 7);
  EXPECT_EQ(order.back(), "open change_ip:42");
}

struct CheckedCase {
  std::string name;
  bool signedIn;
  // none: hangs; "": succeeds; else the failure message
  std::optional<std::string> outcome;
  std::vector<std::string> healthLines;
  std::vector<std::string> refreshLines;
  friend void PrintTo(const CheckedCase& c, std::ostream* os) { *os << c.name; }
};

class AppMainCheckedTest : public AppMainTest, public ::testing::WithParamInterface<CheckedCase> {};

TEST_P(AppMainCheckedTest, HealthCheckAndTokenRefreshLogTheirOutcome) {
  const CheckedCase& c = GetParam();
  signedIn = c.signedIn;
  StartupSteps steps = recordingSteps();
  auto answer = [this, c](std::string name) {
    return [this, c, name]() -> Future<std::optional<std::string>> {
      note(name);
      if (!c.outcome) {
        hungText.emplace_back(executor);
        return hungText.back().future();
      }
      return makeReadyFuture(c.outcome->empty() ? std::optional<std::string>() : c.outcome);
    };
  };
  steps.healthCheck = answer("healthCheck");
  steps.refreshToken = answer("refreshToken");
  auto app = make(steps);
  settle(app->main({}));
  start = clock.now();
  settle(app->startup());
  EXPECT_EQ(clock.now() - start, 0s) << "neither is waited for";
  executor.advance(4s);
  auto linesWith = [this](const std::string& fragment) {
    std::vector<std::string> lines;
    for (const std::string& line : logs.formatted()) {
      if (line.find(fragment) != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  std::vector<std::string> health = linesWith("ealth");
  std::vector<std::string> refresh = linesWith("efresh");
  EXPECT_EQ(health, c.healthLines);
  EXPECT_EQ(refresh, c.refreshLines);
  EXPECT_EQ(indexOf("refreshToken") >= 0, c.signedIn);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, AppMainCheckedTest,
    ::testing::Values(
        CheckedCase{"SignedInSuccess", true, "", {"HealthCheck done"}, {"RefreshToken updated"}},
        CheckedCase{"SignedInFailure", true, "refused", {"HealthCheck failure = refused"},
                    {"RefreshToken failure = refused"}},
        CheckedCase{"SignedInHang", true, std::nullopt,
                    {"[STARTUP] health check skipped: TimeoutException: timed out after 4000 ms"},
                    {"[STARTUP] token refresh skipped: TimeoutException: timed out after 4000 ms"}},
        CheckedCase{"SignedOutSkipsTheRefresh", false, "", {"HealthCheck done"}, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(AppMainTest, WakeAndNetworkChangeResetTheBackoffAndTheBaseRace) {
  signedIn = true;
  auto app = make(recordingSteps());
  settle(app->main({}));
  settle(app->startup());
  order.clear();

  backoff.observe(std::make_exception_ptr(toolkit::http::HttpException::transport(
      toolkit::http::FailureKind::connectionError, nullptr, {})));
  ASSERT_EQ(backoff.failures(), 1);
  wakeWatch.publish(NetworkWakeReason::woke, 90s);
  EXPECT_EQ(backoff.failures(), 0);
  executor.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"forgetLastAutoRefresh", "keepTokenFresh", "clearHealthRaceBackoff"}));

  order.clear();
  signedIn = false;
  backoff.observe(std::make_exception_ptr(toolkit::http::HttpException::transport(
      toolkit::http::FailureKind::connectionError, nullptr, {})));
  wakeWatch.publish(NetworkWakeReason::networkChanged);
  executor.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"forgetLastAutoRefresh", "clearHealthRaceBackoff"}))
      << "no keep-fresh while signed out";

  order.clear();
  wakeWatch.publish(NetworkWakeReason::networkChanged);
  EXPECT_EQ(order, std::vector<std::string>{"clearHealthRaceBackoff"}) << "a clear back-off does not reset";
}

TEST_F(AppMainTest, AccountChangesAttachAttributionOnlyWhenSignedIn) {
  auto app = make(recordingSteps());
  settle(app->main({}));
  settle(app->startup());
  order.clear();
  accountRevision.setValue(1);
  EXPECT_TRUE(order.empty());
  signedIn = true;
  accountRevision.setValue(2);
  EXPECT_EQ(order, (std::vector<std::string>{"attachInstallAttribution", "reportGa4AppInstance"}));
}

TEST_F(AppMainTest, StartupGateReportsNameKindStepAndWait) {
  auto app = make(recordingSteps());
  app->reportStartupGate("stuck", "session restore", 18000);
  ASSERT_EQ(appErrors.size(), 1u);
  EXPECT_EQ(appErrors[0].first, "startup_stuck step=session restore waited_ms=18000");
  EXPECT_EQ(appErrors[0].second, "startup_gate");
}

struct SupportCase {
  std::string language;
  std::string expected;
  friend void PrintTo(const SupportCase& c, std::ostream* os) { *os << c.language; }
};

class StartupSupportUriTest : public ::testing::TestWithParam<SupportCase> {};

TEST_P(StartupSupportUriTest, PrefixesRussianAndChineseOnly) {
  EXPECT_EQ(startupSupportUri("https://korvel.example", GetParam().language), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, StartupSupportUriTest,
                         ::testing::Values(SupportCase{"ru", "https://korvel.example/ru/support"},
                                           SupportCase{"RU-ru", "https://korvel.example/ru/support"},
                                           SupportCase{"ru_Cyrl_RU", "https://korvel.example/ru/support"},
                                           SupportCase{"zh", "https://korvel.example/cn/support"},
                                           SupportCase{"zh-Hant-TW", "https://korvel.example/cn/support"},
                                           SupportCase{"en", "https://korvel.example/support"},
                                           SupportCase{"rus", "https://korvel.example/support"},
                                           SupportCase{"", "https://korvel.example/support"}));

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// The services behind the default steps, each in a world of its own: every backend and
// website request reaches one fake that knows no route, and there is no stored session.
class DefaultStartupStepsTest : public testing::AppLoopTest {
 protected:
  DefaultStartupStepsTest() {
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    DomainConfig::setContext({.executor = &executor,
                              .fetch = [](std::string) { return toolkit::async::makeReadyFuture(std::optional<std::string>()); }});
    SiteEndpoint::setContext({.executor = &executor,
                              .makeProbeTransport = [this](toolkit::async::Executor&) -> SiteTransportPtr { return fake->transport(); }});
    // A desktop whose notification service takes the app's notifications.
    LocalNotifier::configure(std::make_shared<plugins::SimLocalNotifications>(executor));
  }
  ~DefaultStartupStepsTest() override {
    LocalNotifier::reset();
    ApiEndpoint::setContext({});
    DomainConfig::setContext({});
    SiteEndpoint::setContext({});
    TokenRefresh::reset();
  }

  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
};

TEST_F(DefaultStartupStepsTest, TheServicesAnswerAtOnceAndTheWholeStartEnds) {
  StartupSteps steps = defaultStartupSteps();
  bool shown = false;
  steps.showFirstScreen = [&](std::optional<std::string>) { shown = true; };
  std::shared_ptr<AppMain> app;
  {
    toolkit::async::Executor::Scope scope(executor);
    app = AppMain::create(steps);
  }
  const time::MonoTime start = clock.now();
  settle(app->main({}));
  EXPECT_TRUE(shown);
  settle(app->startup());
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(0)) << "nothing waits for a bound";
  EXPECT_EQ(app->currentStep(), "done");
  executor.advance(std::chrono::seconds(10));  // the delayed cache migration runs too
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
  for (const std::string& line : logs.formatted()) EXPECT_EQ(line.find("skipped"), std::string::npos) << line;
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

class OpenStartupSupportTest : public testing::AppLoopTest {};

TEST_F(OpenStartupSupportTest, OpensTheSupportPageOfTheDeviceLanguage) {
  StartupSteps steps;
  std::vector<std::string> opened;
  steps.deviceLanguage = [] { return std::string("RU-ru"); };
  steps.siteOrigin = [] { return std::string("https://site.example"); };
  steps.openInBrowser = [&](std::string url) {
    opened.push_back(url);
    return toolkit::async::makeReadyFuture(true);
  };
  std::shared_ptr<AppMain> app;
  {
    toolkit::async::Executor::Scope scope(executor);
    app = AppMain::create(steps);
  }
  EXPECT_TRUE(await(app->openStartupSupport()));
  EXPECT_EQ(opened, std::vector<std::string>{"https://site.example/ru/support"});
}

}  // namespace
}  // namespace korvel::app
