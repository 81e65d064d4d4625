#include "app/main/root/my_app_services.h"

#include "app/features/assistant/zel_workspace.h"
#include "app/features/blocked_sites/notice/blocked_site_notice.h"
#include "app/features/nopay/end_tap/nopay_end_tap.h"
#include "app/localization/app_locale.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/quality/interactions/diagnostic_interactions.h"
#include "app/services/quality/interactions/diagnostic_navigation_observer.h"
#include "app/services/business/business_links.h"
#include "app/services/gifts/gift_links.h"
#include "app/pages/home/home_page.h"
#include "app/pages/password_reset/reset_password_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "app/pages/share/accept_share_page.h"
#include "app/services/links/share_links.h"
#include "app/pages/settings/tray/native_menus_locale.h"
#include "app/services/account/device_links.h"
#include "app/services/account/login_approval_pending.h"
#include "app/services/api/my_api.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/analytics/apple_ads_attribution.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/checkout/free_vpn_links.h"
#include "app/pages/checkout_actions/notification_with_checkout.h"
#include "app/pages/purchase_entry/purchase_entry_flow.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/outside_servers/external_server_links.h"
#include "app/services/analytics/ga4_app_instance.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/tray/desktop_tray.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/utils/navigation/macos_cli_control_server.h"
#include "app/utils/navigation/navigator_when_ready.h"

namespace korvel::app {

using toolkit::async::Future;

namespace {

template <class Reader>
PendingLinkSource linkSource(toolkit::async::ValueNotifier<std::optional<std::string>>& notifier, Reader read) {
  auto* n = &notifier;
  return {.notifier = n, .announced = [n] { return n->value().has_value(); }, .pending = std::move(read)};
}

}  // namespace

MyAppServices defaultMyAppServices() {
  MyAppServices s;
  s.home = [](toolkit::ui::BuildContext&) -> toolkit::ui::WidgetPtr { return HomePage::create({}); };
  // The approval pages open the sign-in and password-reset screens through these.
  ApprovalScreenLinks::instance().signInPage = [](const std::string& email) {
    return LoginPage::create({.initialEmail = email});
  };
  ApprovalScreenLinks::instance().passwordResetPage = [] { return ResetPasswordPage::create({}); };
  s.signedIn = [] { return MyAPI::hasAccessToken(); };
  s.accountRevision = &MyAPI::accountRevision();
  s.gift = linkSource(GiftLinks::instance().pendingCode, [] { return GiftLinks::instance().pending(); });
  s.businessInvite =
      linkSource(BusinessLinks::instance().pendingToken, [] { return BusinessLinks::instance().pending(); });
  s.deviceLink = linkSource(DeviceLinks::instance().latest(), [] { return DeviceLinks::instance().pendingCode(); });
  s.externalServer = linkSource(ExternalServerLinks::instance().pendingPayload,
                                [] { return ExternalServerLinks::instance().pending(); });
  s.clearExternalServer = [] { return ExternalServerLinks::instance().clear(); };
  s.shareInvite = linkSource(ShareLinks::instance().pendingInvite, [] { return ShareLinks::instance().pendingToken(); });
  s.acceptSharePage = [](const std::string& token) { return AcceptSharePage::create({.token = token}); };
  // The link router keeps no shared-service invitations yet: none is ever pending.
  TrialWelcome::setWindowOfferLoader(&TrialWelcome::loadWindowOfferNow);
  s.freeTier = &FreeVpnLinks::pending();
  s.purchaseLink = &PurchaseLinks::pending();
  s.takePurchaseLink = [] { return PurchaseLinks::take(); };
  setPurchaseEntryOpener(&openPurchaseEntryFlow);
  setCheckoutNotificationPresenter(&presentNotificationWithCheckout);
  s.openPurchaseEntry = [](toolkit::ui::BuildContext& context, const PurchaseEntry& entry, const std::string& source,
                           const std::optional<std::string>& promoLink) {
    return openPurchaseEntry(context, entry, source, promoLink);
  };

  s.waitForRootNavigator = [] { return navigatorWhenReady(zelNavigatorKey()).future(); };
  s.rootNavigator = [] { return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>(); };

  s.traySupported = [] { return DesktopTray::supported(); };
  s.showMainWindow = [] {
    if (DesktopTray::supported() && DesktopTray::instance().initialised()) DesktopTray::instance().show().ignore();
  };
  s.initializeTray = [](std::vector<std::string> arguments) {
    return DesktopTray::instance().initialize(std::move(arguments));
  };

  s.installAccountHooks = [](MyAppServices::Step beforeSignOut, MyAppServices::Step afterAccountSwitch,
                             std::function<Future<std::optional<std::string>>()> pushToken) {
    MyAPI::beforeSignOutHook = std::move(beforeSignOut);
    MyAPI::afterAccountSwitchHook = std::move(afterAccountSwitch);
    MyAPI::loginApprovalPushToken = std::move(pushToken);
  };
  s.unregisterPush = [] { return PushRegistrar::unregister(); };
  s.registerPush = [] { return PushRegistrar::registerIfSignedIn(); };
  s.currentPushToken = [] { return PushRegistrar::currentToken(); };
  s.checkLoginApproval = [] { return LoginApprovalPending::check().then([](const std::optional<std::string>&) {}); };

  s.recordDiagnostic = [](const std::string& event, const json::Json& properties) {
    ClientDiagnostics::recordEvent(event, properties);
  };
  s.applyCliControlPreference = [] { return MacosCliControlServer::applyPreference(); };
  s.stopCliControlServer = [] { MacosCliControlServer::stop(); };
  s.clearHealthRaceBackoff = [] { ApiEndpoint::clearRaceBackoff(); };
  s.recordAppOpen = [](bool coldStart) { return TrialOfferAnalytics::recordAppOpen(coldStart); };
  s.flushTrialAnalytics = [] { return TrialOfferAnalytics::flush(); };
  s.resetApiBackoff = [](std::string_view reason) { ApiBackoff::instance().reset(reason); };
  s.expireSiteSelection = [] { SiteEndpoint::expireSelection(); };
  s.refreshDomainConfig = [] { return DomainConfig::refresh(); };
  s.reportAppleAdsAttribution = [] { return AppleAdsAttribution::reportIfSignedIn(); };
  s.reportGa4AppInstance = [] { return Ga4AppInstance::reportIfSignedIn(); };
  s.refreshReminders = [] { return ReminderScheduler::refresh(); };
  s.refreshInbox = [] { return InboxSync::refresh(); };
  s.extraNavigatorObservers = [] {
    return std::vector<toolkit::ui::NavigatorObserverPtr>{std::make_shared<DiagnosticNavigationObserver>(),
                                                          NopayEndTap::routes()};
  };
  s.updateAppLocale = [](const toolkit::l10n::Locale& locale) { AppLocale::update(locale); };
  s.diagnosticInteractions = [](toolkit::ui::WidgetPtr child) {
    return DiagnosticInteractions::create({.child = std::move(child)});
  };
  s.blockedSiteNotice = [](toolkit::ui::WidgetPtr child) {
    return BlockedSiteNotice::create({.navigatorKey = zelNavigatorKey(), .child = std::move(child)});
  };
  s.nativeMenusLocale = [](toolkit::ui::WidgetPtr child) { return NativeMenusLocale::create({.child = std::move(child)}); };
  return s;
}

}  // namespace korvel::app
