#include "app/main/startup_steps.h"

#include "app/features/assistant/zel_workspace.h"
#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/end_tap/nopay_end_tap.h"
#include "app/main/notification_opener.h"
#include "app/main/push_open_wiring.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/services/account/login_approval_push.h"
#include "app/services/checkout/checkout_action.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/tray/desktop_tray.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/site/site_base_fetch.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/services/analytics/apple_ads_attribution.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/polling/client_poll_policy.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/services/analytics/ga4_app_instance.h"
#include "app/services/analytics/install_attribution.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/network_events/network_wake_watch.h"
#include "app/services/notifications/blocked/blocked_push_fallback.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/opening/push_open.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/startup/pair_selection_migration.h"
#include "app/services/quality/diagnostics/app_start_timing.h"
#include "app/services/quality/speed/speed_test_scheduler.h"
#include "app/services/connection/hold/reconnect_hold_http_overrides.h"
#include "app/services/links/referral_links.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/links/share_links.h"
#include "app/services/startup/prefs_repair.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/quality/tunnel/tunnel_network_check.h"
#include "app/services/update/app_updater.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/trust/tls_trust_anchors.h"
#include "app/services/notifications/opening/vpn_open_action.h"
#include "app/utils/navigation/app_menu_bridge.h"
#include "app/utils/navigation/fold_regions.h"
#include "app/utils/navigation/macos_cli_control_server.h"
#include "app/utils/navigation/navigator_when_ready.h"
#include "app/utils/navigation/tv_device.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::makeReadyFuture;

namespace {

Future<void> done() { return makeReadyFuture(); }

std::optional<std::string> messageOf(const DataOrFailure<>& result) { return result.message(); }

toolkit::ui::NavigatorState* rootNavigator() { return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>(); }

std::optional<time::WallTime> firedAt(const LoggedReminder& reminder) { return reminder.firesAt; }

}  // namespace

NotificationOpenHooks defaultNotificationOpenHooks() {
  NotificationOpenHooks h;
  h.trayReady = [] { return DesktopTray::supported() && DesktopTray::instance().initialised(); };
  h.showWindow = [] { DesktopTray::instance().show().ignore(); };
  h.openLoginApproval = [](const std::string& code) { openLoginApprovalPush(code).ignore(); };
  h.nopayEndTapped = [](const std::string& kind) { NopayEndTap::tapped(kind); };
  h.openLocalTarget = [](const std::string& payload) { PushOpen::openLocalTarget(payload).ignore(); };
  h.reportOpened = [](const json::Json& payload, const std::string& source) { PushOpen::reportOpened(payload, source); };
  h.enqueueChangeIp = [](const std::string& id) { ChangeIpAction::enqueue(id).ignore(); };
  h.reportGiftRenewTap = [](const json::Json& payload, const std::string& id) {
    renewal_target::reportGiftRenewTap(payload, id);
  };
  h.enqueueRenewal = [](const std::string& id, bool autorenew) { ServiceRenewalAction::enqueue(id, autorenew); };
  h.hasRootNavigator = [] { return rootNavigator() != nullptr; };
  h.rootNavigatorLive = [] {
    toolkit::ui::NavigatorState* navigator = rootNavigator();
    return navigator != nullptr && navigator->mounted();
  };
  h.findReminder = [](int id) -> std::optional<LoggedReminder> {
    for (const LoggedReminder& entry : ReminderLog::items().value()) {
      if (entry.id == id) return entry;
    }
    return std::nullopt;
  };
  h.markRead = [](const LoggedReminder& reminder) { ReminderLog::markRead(reminder).ignore(); };
  h.showTextWithCheckout = [](const LoggedReminder& reminder, const std::string& payload) {
    toolkit::ui::NavigatorState* navigator = rootNavigator();
    if (navigator == nullptr || !navigator->mounted()) return;
    showNotificationWithCheckout(navigator->context(), {.time = firedAt(reminder),
                                                        .body = reminder.body,
                                                        .categoryName = std::string(reminderCategoryName(reminder.category)),
                                                        .payload = payload,
                                                        .kind = "reminder",
                                                        .title = reminder.title,
                                                        .local = true})
        .ignore();
  };
  h.showText = [](const LoggedReminder& reminder) {
    toolkit::ui::NavigatorState* navigator = rootNavigator();
    if (navigator == nullptr || !navigator->mounted()) return;
    showNotificationText(navigator->context(), reminder.body, reminder.title,
                         {.at = time::toMicroTime(reminder.firesAt), .kind = "reminder"})
        .ignore();
  };
  return h;
}

StartupSteps defaultStartupSteps() {
  StartupSteps s;
  s.beginStartTiming = [] { AppStartTiming::begin(); };
  s.installReconnectHoldHttpOverrides = [] { ReconnectHoldHttpOverrides::install(); };
  s.installLifecycleTracking = [] { ClientDiagnostics::installLifecycleTracking(); };
  s.installErrorHooks = [] { ConnectionEvents::installErrorHooks(); };
  s.installTrustAnchors = [] { TlsTrustAnchors::installIntoDefaultContext(); };
  s.installNopayBoot = [] { NopayBoot::install(); };
  s.ensurePreferencesReadable = [] { return PrefsRepair::ensureReadable(); };
  s.restoreDomainConfig = [] { return DomainConfig::restore(); };
  s.restoreApiEndpoint = [] { return ApiEndpoint::restore(); };
  s.warmUpApiEndpoint = [] { return ApiEndpoint::warmUp(); };
  s.refreshDomainConfig = [] { return DomainConfig::refresh(); };
  s.restorePollPolicy = [] { return ClientPollPolicy::restore().future(); };
  s.restoreOfflineFirst = [] { return OfflineFirstPolicy::restore().future(); };
  s.registerCacheMigrators = [] {
    CacheSealer::addMigrator([] { return ActiveServicesCacheService::instance().resealIfPlain(); });
    CacheSealer::addMigrator([] { return ServiceConfigurationCache::instance().resealIfPlain(); });
    CacheSealer::addMigrator([] { return DraxoProfileCache::resealPlainFiles(); });
  };
  s.migrateCaches = [] { return CacheSealer::migrate(); };
  s.restoreSiteEndpoint = [] { return SiteEndpoint::restore(); };
  s.installSiteBaseSource = [] { SiteEndpoint::setSiteBaseProvider(fetchSiteBase); };
  s.selectSiteEndpoint = [] { return SiteEndpoint::select().then([](const std::string&) {}); };
  s.loadTranslations = done;
  s.deviceLanguage = [] { return std::string("en"); };
  s.adoptTvMode = [](const std::vector<std::string>& arguments) { TvDevice::adoptLaunchArguments(arguments); };
  s.loadClientIdentity = [] { return ClientIdentity::load(); };
  s.applyClientIdentity = [] { MyAPI::applyClientIdentity(); };
  s.nativeDraxoAvailable = [] { return DraxoVPNProtocol::nativeAvailable(); };
  s.startFoldRegions = [] { FoldRegions::start(); };
  s.recordStartTiming = [](const StartupSteps::ScheduleAfterFrame& schedule) { AppStartTiming::afterRunApp(schedule); };

  s.restoreSession = [] { return TokenRefresh::restoreSession(); };
  s.settleDraxoAlwaysOnForgetDebt = [] {
    const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
    return DraxoVPNProtocol::settleAlwaysOnForgetDebt(owner.empty() ? std::nullopt : std::optional(owner));
  };
  s.recordAppOpen = [](bool coldStart) { return TrialOfferAnalytics::recordAppOpen(coldStart); };
  s.loadVpnConnectionHistory = [] { return VpnConnectionHistory::instance().load(); };
  s.loadPairSelectionMigration = [] { return PairSelectionMigration::load(); };
  s.primeActiveServicesCache = [] { return ActiveServicesCacheService::instance().prime(); };
  s.loadPreferredProtocol = [] { return MyVPN::loadPreferredProtocol(); };
  s.syncKillSwitchFromNative = [] { return KillSwitchSettings::syncFromNative(); };
  s.healthCheck = [] { return MyAPI::healthCheck().then(messageOf); };
  s.refreshToken = [] { return TokenRefresh::refreshToken().then(messageOf); };
  s.installSpeedTests = [] {
    // The scheduler reads the live tunnel from the VPN controller.
    SpeedTestScheduler::install({.activeServiceId = [] { return MyVPN::state().activeServiceId; },
                                 .runningProtocol = []() -> std::optional<std::string> {
                                   const std::optional<VPNProtocolType> kind = MyVPN::activeProtocolType();
                                   if (!kind) return std::nullopt;
                                   return std::string(backendName(*kind));
                                 }});
  };
  s.applyCliControlPreference = [] { return MacosCliControlServer::applyPreference(); };
  s.startCliControlServer = [] { return CliControlServer::instance().startIfEnabled(); };
  s.initNotifications = [](StartupSteps::Notification onTap, StartupSteps::TapReady tapReady) {
    return LocalNotifier::init(std::move(onTap), std::move(tapReady));
  };
  s.waitForRootNavigator = [] {
    return navigatorWhenReady(zelNavigatorKey()).future().then([](toolkit::ui::NavigatorState* n) { return n != nullptr; });
  };
  s.startPushOpen = [] {
    PushOpen::setPages(defaultPushOpenPages());
    return PushOpen::start();
  };
  s.createBlockedPushFallback = [] { (void)BlockedPushFallback::instance(); };
  s.startReminderScheduler = [] { ReminderScheduler::refresh().ignore(); };
  s.registerPush = [] { return PushRegistrar::registerIfSignedIn(); };
  s.reportAppleAdsAttribution = [] { return AppleAdsAttribution::reportIfSignedIn(); };
  s.startInstallAttribution = [] { return InstallAttribution::start(); };
  s.reportGa4AppInstance = [] { return Ga4AppInstance::reportIfSignedIn(); };
  s.startUpdater = [] { AppUpdater::start(); };
  s.installAppMenuBridge = [] { AppMenuBridge::install().ignore(); };
  s.attachInstallAttribution = [] { return InstallAttribution::attachIfSignedIn(); };
  s.restoreServiceRenewal = [] { return ServiceRenewalAction::restore(); };
  s.restoreChangeIp = [] { return ChangeIpAction::restore(); };
  s.restoreVpnOpen = [] { return VpnOpenAction::restore(); };
  s.startShareLinks = [] { return ShareLinks::instance().start(); };
  s.matchDeferredReferrals = [](Future<void> started) { return ReferralLinks::matchDeferredOnce(std::move(started)); };

  s.signedIn = [] { return MyAPI::auth(); };
  s.accountRevision = &MyAPI::accountRevision();
  s.wakeWatch = &NetworkWakeWatch::instance();
  s.backoff = &ApiBackoff::instance();
  s.clearHealthRaceBackoff = [] { ApiEndpoint::clearRaceBackoff(); };
  s.forgetLastAutoRefresh = [] { TokenRefresh::clearLastKeepFreshAttempt(); };
  s.keepTokenFresh = [] { return ClientDiagnostics::background([] { return TokenRefresh::keepTokenFresh(); }); };
  s.siteOrigin = [] { return SiteEndpoint::current(); };
  s.reportTunnelNetworkCheck = [] { return TunnelNetworkCheck::reportWhileClosed(); };
  s.openFromNotification = [](std::string payload, std::optional<int> id) {
    openFromNotification(defaultNotificationOpenHooks(), payload, id);
  };
  s.appError = [](const std::string& text, const std::string& place) { ConnectionEvents::appError(text, place); };
  return s;
}

}  // namespace korvel::app
