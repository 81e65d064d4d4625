#pragma once

// StartupSteps: what the app's entry and its start-up steps call, one hook per call, in
// the order the entry runs them. defaultStartupSteps() fills every hook with the service
// that answers it; a hook whose service does not exist yet answers at once with what a
// service without data would answer. Tests replace single hooks (a step that hangs, fails
// or records its turn).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main/gate/network_reset.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ApiBackoff;
class NetworkWakeWatch;

struct StartupSteps {
  using Call = std::function<void()>;
  using Step = std::function<toolkit::async::Future<void>()>;
  // A call whose result is a text failure message, none when it succeeded (the API
  // client's health check and token refresh).
  using Checked = std::function<toolkit::async::Future<std::optional<std::string>>()>;
  using Notification = std::function<void(std::string payload, std::optional<int> id)>;
  using TapReady = std::function<toolkit::async::Future<bool>()>;
  using ScheduleAfterFrame = std::function<void(std::function<void()>)>;

  // ---- the entry, in order ----
  Call beginStartTiming;
  Call initialiseBinding;
  Call installReconnectHoldHttpOverrides;
  Call installLifecycleTracking;
  // Installs the crash-safe preferences store under the preferences facility.
  Call installPreferencesStore;
  // Registers the exit hook that waits for the diagnostics hand-over before the exit.
  Call installExitHook;
  Call installErrorHooks;
  Call installTrustAnchors;
  Call registerFontLicence;
  Call installNopayBoot;
  // Answers the repair's outcome note (none after a plain load).
  std::function<toolkit::async::Future<std::optional<std::string>>()> ensurePreferencesReadable;
  Step restoreDomainConfig;
  Step restoreApiEndpoint;
  Step warmUpApiEndpoint;
  Step refreshDomainConfig;
  Step restorePollPolicy;
  Step restoreOfflineFirst;
  // Registers the cache migrators with the cache sealer, in their order.
  Call registerCacheMigrators;
  Step migrateCaches;
  Step restoreSiteEndpoint;
  Call installSiteBaseSource;
  Step selectSiteEndpoint;
  Step loadTranslations;
  // The device's language code (the start language when the translations are late).
  std::function<std::string()> deviceLanguage;
  std::function<void(const std::vector<std::string>& arguments)> adoptTvMode;
  Step loadClientIdentity;
  Call applyClientIdentity;
  std::function<toolkit::async::Future<bool>()> nativeDraxoAvailable;
  Call startFoldRegions;
  // Shows the first screen; `startLocale` is set (the device's language) when the
  // translations were not loaded in time.
  std::function<void(std::optional<std::string> startLocale)> showFirstScreen;
  ScheduleAfterFrame scheduleAfterFrame;
  std::function<void(const ScheduleAfterFrame&)> recordStartTiming;

  // ---- the start-up steps ----
  Step restoreSession;
  Step settleDraxoAlwaysOnForgetDebt;
  std::function<toolkit::async::Future<void>(bool coldStart)> recordAppOpen;
  Step loadVpnConnectionHistory;
  Step loadPairSelectionMigration;
  Step primeActiveServicesCache;
  Step loadPreferredProtocol;
  Step syncKillSwitchFromNative;
  Checked healthCheck;
  // The API client's single token exchange.
  Checked refreshToken;
  Call installSpeedTests;
  Step applyCliControlPreference;
  Step startCliControlServer;
  std::function<toolkit::async::Future<void>(Notification onTap, TapReady tapReady)> initNotifications;
  TapReady waitForRootNavigator;
  Step startPushOpen;
  Call createBlockedPushFallback;
  // Creates the reminder scheduler (its listeners) and asks for its first run.
  Call startReminderScheduler;
  Step registerPush;
  Step reportAppleAdsAttribution;
  Step startInstallAttribution;
  Step reportGa4AppInstance;
  Call startUpdater;
  Call installAppMenuBridge;
  Step attachInstallAttribution;
  Step restoreServiceRenewal;
  Step restoreChangeIp;
  Step restoreVpnOpen;
  Step startShareLinks;
  std::function<toolkit::async::Future<void>(toolkit::async::Future<void> shareLinksStarted)> matchDeferredReferrals;

  // ---- what the steps read and listen to ----
  // Whether the API client holds an access token.
  std::function<bool()> signedIn;
  // Raised on every change of the signed-in account; null: nothing to listen to yet.
  toolkit::async::ChangeNotifier* accountRevision = nullptr;
  NetworkWakeWatch* wakeWatch = nullptr;
  ApiBackoff* backoff = nullptr;
  // Clears the base selection's health-race back-off.
  Call clearHealthRaceBackoff;
  // Forgets when the token was last refreshed automatically.
  Call forgetLastAutoRefresh;
  Step keepTokenFresh;
  Step reportTunnelNetworkCheck;
  // Records an application error (text, place).
  std::function<void(const std::string& text, const std::string& place)> appError;
  // Opens a tapped local notification's target.
  Notification openFromNotification;
  // The stops of the recovery screen's network reset (network_reset.h).
  std::function<std::vector<RunnerStop>()> networkStops;
  // The current website origin ("https://host").
  std::function<std::string()> siteOrigin;
  // Opens an address in the external browser; answers whether it opened.
  std::function<toolkit::async::Future<bool>(std::string url)> openInBrowser;
};

// Every hook answered by its service (see above). The hooks that need the engine (the
// binding, the assets, the window, the runner's channels) are the app's run's own.
StartupSteps defaultStartupSteps();

struct NotificationOpenHooks;
// What a tapped local notification's opening calls, each answered by its service.
NotificationOpenHooks defaultNotificationOpenHooks();

}  // namespace korvel::app
