// The program's own wiring, built as the app's entry builds it (AppRun over an engine's
// context, without a view): every hook that an existing service answers is set, and the
// hooks that only a later subsystem fills are the listed ones and still empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/features/business/corporate_activity_notice.h"
#include "app/features/business/corporate_tunnel_stop_notice.h"
#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"
#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/doors/door/nopay_door_settings.h"
#include "app/features/nopay/root/nopay_runtime.h"
#include "app/features/nopay/tray/nopay_tray_lines.h"
#include "app/localization/app_texts.h"
#include "app/main/app_run.h"
#include "app/main/app_support_folder.h"
#include "app/main/backend_address.h"
#include "app/main/font_licence.h"
#include "app/main/notification_opener.h"
#include "app/main/push_open_wiring.h"
#include "app/main/package_info.h"
#include "app/main/service_wiring.h"
#include "app/main/tray_wiring.h"
#include "app/main/app_first_screen.h"
#include "app/pages/checkout_actions/notification_with_checkout.h"
#include "app/pages/purchase_entry/purchase_entry_flow.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/account/login_approval_pending.h"
#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/services/installed_apps/installed_apps.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/call_results/handled_failure_record.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/services/split_blocked_sites/split_blocked_sites.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/services/pending_actions/change_ip_link_action.h"
#include "app/services/tray/desktop_tray_services.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "app/widgets/dialogs/change_ip_service_choice.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_adapter.h"
#include "app/services/connection/hold/reconnect_hold_http_client.h"
#include "app/services/connection/hold/reconnect_hold_http_overrides.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/services/connection/draxo_tunnel/corporate_stop_listener.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/localization/language_facility.h"
#include "app/services/preferences/preferences.h"
#include "app/services/preferences/preferences_locale_store.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/update/check/update_endpoints.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/uuid.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/plugins/secure_storage/secure_storage_plugin.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/plugins/time_zone/linux_local_time_zone.h"
#include "platform/plugins/time_zone/time_zone_plugin.h"
#include "platform/toolkit/engine/engine.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/ui/services/license_registry.h"
#include "testing/fakes/channels/fake_artifact_export_channel.h"
#include "testing/fakes/channels/fake_draxo_channel.h"
#include "testing/fakes/channels/fake_reconnect_hold_channel.h"
#include "testing/fakes/channels/fake_vpn_channel.h"
#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace engine = toolkit::engine;
namespace http = toolkit::http;

// One hook of a wiring struct: its name and whether production set it.
struct Hook {
  // The hook's name as printed in the failure message after the struct's name and a dot; one-off
  // entries put a longer description here.
  std::string name;
  // A snapshot taken when the Hook is built, so a wiring change made after that does not show in
  // it.
  bool set;
};

// Takes the name from the member's own spelling, so the label cannot drift from what is checked:
// KORVEL_HOOK(s, signedIn) gives Hook{"signedIn", ...}. The explicit cast is needed because
// std::function and smart pointers convert to bool only explicitly; a raw pointer gives false when
// null. It tells only that something is set, not what, so tests that care which target is wired
// compare it separately.
#define KORVEL_HOOK(object, member) Hook{#member, static_cast<bool>((object).member)}

// Uses EXPECT rather than ASSERT, so one run names every empty hook instead of stopping at the
// first. The vector is written out by hand at each call: a member added to a wiring struct is
// checked only once it is added to the list too.
void expectAllSet(const std::string& where, const std::vector<Hook>& hooks) {
  for (const Hook& hook : hooks) EXPECT_TRUE(hook.set) << where << "." << hook.name << " is empty in production";
}

// Builds a fresh engine and AppRun for each test, in a folder of its own and on virtual time. Much
// of what the run wires is reached through static accessors and lives for the whole process, so a
// test that changes such state either resets it first or puts it back afterwards.
class ProductionWiringTest : public ::testing::Test {
 protected:
  // The order matters: the environment variables and the reset identity must be in place before
  // AppRun is built, because the wiring under test is derived from them. The engine comes before
  // the run, which is constructed over its context.
  ProductionWiringTest() {
    std::random_device device;
    // The random suffix keeps test processes that run side by side apart, since the destructor
    // removes the whole folder.
    folder = std::filesystem::temp_directory_path() / ("korvel-wiring-" + std::to_string(device()));
    std::filesystem::create_directories(folder);
    // The last argument, 1, overwrites a value already present in the environment, so a
    // developer's own setting does not leak into the test.
    setenv(kAppSupportDirVariable, folder.c_str(), 1);
    // No backend is reached from here: every backend host leads to a closed local port.
    setenv(kBackendAddressVariable, "127.0.0.1:9", 1);
    engine::EngineProject project;
    project.assetsPath = KORVEL_APP_ASSETS_DIR;
    // The path points into the folder just created, where no such file exists.
    project.appLibraryPath = folder / "not-loaded.so";
    ClientIdentity::reset();  // a fresh process's identity: nothing loaded yet
    // The engine runs on the virtual executor, so its work proceeds only when a test advances ui,
    // and waits of several seconds cost no real time.
    host = std::make_unique<engine::Engine>(ui, project);
    run = std::make_unique<AppRun>(host->appContext());
  }
  // Tears down in the reverse order of construction: the run goes before the engine whose context
  // it was given. Both are reset here in the body, because members would otherwise be destroyed
  // only after it, when the folder and the variables are already gone.
  ~ProductionWiringTest() override {
    run.reset();
    host.reset();
    unsetenv(kAppSupportDirVariable);
    unsetenv(kBackendAddressVariable);
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing,
    // as an exception leaving a destructor would end the process.
    std::filesystem::remove_all(folder, ignored);
  }

  // The reference belongs to the current run, so it must not be kept across a run.reset().
  const StartupSteps& steps() const { return run->main().steps(); }

  // Stands in for the app's support folder through the environment variable; files that services
  // keep there are expected directly below it.
  std::filesystem::path folder;
  // Declared before the engine and the run, so log lines written while they are built or torn down
  // fall within its lifetime too.
  log::ScopedLogCapture logs;
  // Must stay above ui, which is constructed with it; members are initialised in the order of
  // declaration and destroyed in reverse.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  // Refers to ui, so it has to be declared after it and ends before it.
  toolkit::async::Executor::Scope scope{ui};
  // Has to outlive run, hence declared before it; the destructor's explicit resets keep the same
  // order.
  std::unique_ptr<engine::Engine> host;
  std::unique_ptr<AppRun> run;
};

TEST_F(ProductionWiringTest, EveryStartupHookIsSet) {
  // Reading the steps runs none of them: this test looks at whether they are wired, and later
  // tests call single steps to see what they do.
  const StartupSteps& s = steps();
  expectAllSet("StartupSteps",
               {KORVEL_HOOK(s, beginStartTiming), KORVEL_HOOK(s, initialiseBinding),
                KORVEL_HOOK(s, installReconnectHoldHttpOverrides), KORVEL_HOOK(s, installLifecycleTracking),
                KORVEL_HOOK(s, installPreferencesStore), KORVEL_HOOK(s, installExitHook),
                KORVEL_HOOK(s, installErrorHooks), KORVEL_HOOK(s, installTrustAnchors),
                KORVEL_HOOK(s, registerFontLicence), KORVEL_HOOK(s, installNopayBoot),
                KORVEL_HOOK(s, ensurePreferencesReadable), KORVEL_HOOK(s, restoreDomainConfig),
                KORVEL_HOOK(s, restoreApiEndpoint), KORVEL_HOOK(s, warmUpApiEndpoint),
                KORVEL_HOOK(s, refreshDomainConfig), KORVEL_HOOK(s, restorePollPolicy),
                KORVEL_HOOK(s, restoreOfflineFirst), KORVEL_HOOK(s, registerCacheMigrators),
                KORVEL_HOOK(s, migrateCaches), KORVEL_HOOK(s, restoreSiteEndpoint),
                KORVEL_HOOK(s, installSiteBaseSource), KORVEL_HOOK(s, selectSiteEndpoint),
                KORVEL_HOOK(s, loadTranslations), KORVEL_HOOK(s, deviceLanguage), KORVEL_HOOK(s, adoptTvMode),
                KORVEL_HOOK(s, loadClientIdentity), KORVEL_HOOK(s, applyClientIdentity),
                KORVEL_HOOK(s, nativeDraxoAvailable), KORVEL_HOOK(s, startFoldRegions),
                KORVEL_HOOK(s, showFirstScreen), KORVEL_HOOK(s, scheduleAfterFrame),
                KORVEL_HOOK(s, recordStartTiming), KORVEL_HOOK(s, restoreSession),
                KORVEL_HOOK(s, settleDraxoAlwaysOnForgetDebt), KORVEL_HOOK(s, recordAppOpen),
                KORVEL_HOOK(s, loadVpnConnectionHistory), KORVEL_HOOK(s, loadPairSelectionMigration),
                KORVEL_HOOK(s, primeActiveServicesCache), KORVEL_HOOK(s, loadPreferredProtocol),
                KORVEL_HOOK(s, syncKillSwitchFromNative), KORVEL_HOOK(s, healthCheck), KORVEL_HOOK(s, refreshToken),
                KORVEL_HOOK(s, installSpeedTests), KORVEL_HOOK(s, applyCliControlPreference),
                KORVEL_HOOK(s, startCliControlServer), KORVEL_HOOK(s, initNotifications),
                KORVEL_HOOK(s, waitForRootNavigator), KORVEL_HOOK(s, startPushOpen),
                KORVEL_HOOK(s, createBlockedPushFallback), KORVEL_HOOK(s, startReminderScheduler),
                KORVEL_HOOK(s, registerPush),
                KORVEL_HOOK(s, reportAppleAdsAttribution), KORVEL_HOOK(s, startInstallAttribution),
                KORVEL_HOOK(s, reportGa4AppInstance), KORVEL_HOOK(s, startUpdater),
                KORVEL_HOOK(s, installAppMenuBridge), KORVEL_HOOK(s, attachInstallAttribution),
                KORVEL_HOOK(s, restoreServiceRenewal), KORVEL_HOOK(s, restoreChangeIp),
                KORVEL_HOOK(s, restoreVpnOpen), KORVEL_HOOK(s, startShareLinks),
                KORVEL_HOOK(s, matchDeferredReferrals), KORVEL_HOOK(s, signedIn), KORVEL_HOOK(s, accountRevision),
                KORVEL_HOOK(s, wakeWatch), KORVEL_HOOK(s, backoff), KORVEL_HOOK(s, clearHealthRaceBackoff),
                KORVEL_HOOK(s, forgetLastAutoRefresh), KORVEL_HOOK(s, keepTokenFresh),
                KORVEL_HOOK(s, reportTunnelNetworkCheck), KORVEL_HOOK(s, appError),
                KORVEL_HOOK(s, openFromNotification), KORVEL_HOOK(s, networkStops), KORVEL_HOOK(s, siteOrigin),
                KORVEL_HOOK(s, openInBrowser)});
  // The list above accepts any non-null pointer. These two must be the very objects that the API
  // client and the pollers use, because a separate instance would look wired and yet miss their
  // changes.
  EXPECT_EQ(s.accountRevision, &MyAPI::accountRevision());
  EXPECT_EQ(s.backoff, &ApiBackoff::instance());
}

// The run makes one controller state, and the controller works on it; a second run makes its
// own, as a fresh process would.
TEST_F(ProductionWiringTest, TheRunInstallsTheControllersOneState) {
  // This pointer is used only while the first run lives; after the reset the state is looked up
  // again.
  ConnectionState* made = appConnectionState();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(&MyVPN::state(), made);
  // Marks the first state with a value other than the 0 expected of a new one, so a state carried
  // over into the second run would show up as 5.
  MyVPN::state().intentRevision = 5;
  // Ends the first run before the second is built. Assigning the new pointer alone would construct
  // the second run while the first still existed, and destroy the first afterwards, over what the
  // second had just installed.
  run.reset();
  run = std::make_unique<AppRun>(host->appContext());
  ASSERT_NE(appConnectionState(), nullptr);
  EXPECT_EQ(&MyVPN::state(), appConnectionState());
  // The value tells the states apart where an address could not, as a new object may be placed
  // where the old one was.
  EXPECT_EQ(MyVPN::state().intentRevision, 0);
}

// With KORVEL_BACKEND_ADDRESS every host the app reaches of its own accord connects to that
// address on each transport that reaches it: no name of the backend is looked up.
TEST_F(ProductionWiringTest, EveryBuiltInHostOfEveryTransportConnectsToTheBackendAddress) {
  // Keeps the order and the number of the URLs, so an address without a host shows up as an empty
  // string and is caught in the loop below.
  const auto hostsOf = [](const std::vector<std::string>& urls) {
    std::vector<std::string> hosts;
    for (const std::string& url : urls) hosts.push_back(hostOf(url));
    return hosts;
  };
  // A default-constructed value has the built-in origins, whereas UpdateEndpoints::current()
  // further down is what the wiring installed. The test holds the one against the other.
  const UpdateEndpoints builtInUpdates;
  // The three lists are local copies, which outlive the cases that point at them.
  const std::vector<std::string> apiTransport = ApiEndpoint::context().curl.connectTo;
  const std::vector<std::string> siteTransport = SiteEndpoint::context().curl.connectTo;
  const std::vector<std::string> updateTransport = UpdateEndpoints::current().transport.connectTo;
  // Pairs the hosts a part of the app contacts with the redirect list of the transport that
  // contacts them; the first field is only the label in a failure trace.
  struct Case {
    const char* hosts;
    std::vector<std::string> names;
    const std::vector<std::string>* transport;
  };
  // The test drive doors are looked for in the API's list, as they share its transport, so a door
  // missing there fails even if another transport redirects it.
  const Case cases[] = {
      {"API bases", hostsOf(BuiltInBases::from(ApiHostSettings{}).all()), &apiTransport},
      {"test drive doors", NopayDoorSettings::from(ApiHostSettings{}).builtInFallbackHosts(), &apiTransport},
      {"website origins", hostsOf(SiteEndpoint::builtInOrigins()), &siteTransport},
      {"update bucket and mirror", hostsOf({builtInUpdates.bucketOrigin, builtInUpdates.mirrorOrigin}),
       &updateTransport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hosts);
    // An empty list would let the inner loop pass without checking anything.
    ASSERT_FALSE(c.names.empty());
    for (const std::string& name : c.names) {
      ASSERT_FALSE(name.empty());
      const std::string redirected = name + ":443:127.0.0.1:9";
      EXPECT_NE(std::find(c.transport->begin(), c.transport->end(), redirected), c.transport->end())
          << redirected << " missing from " << ::testing::PrintToString(*c.transport);
    }
  }
}

TEST_F(ProductionWiringTest, EveryRootServiceIsSet) {
  // Built from the run the same way for each call, so the checks below look at the services made
  // for this run.
  const MyAppServices s = appRootServices(run->mainPtr(), run->rootServices());
  // Not const, because the loop below appends three entries for each incoming link.
  std::vector<Hook> hooks{
      KORVEL_HOOK(s, clearExternalServer), KORVEL_HOOK(s, acceptSharePage), KORVEL_HOOK(s, freeTier),
      KORVEL_HOOK(s, purchaseLink), KORVEL_HOOK(s, takePurchaseLink), KORVEL_HOOK(s, openPurchaseEntry),
      KORVEL_HOOK(s, waitForRootNavigator), KORVEL_HOOK(s, rootNavigator), KORVEL_HOOK(s, traySupported),
      KORVEL_HOOK(s, showMainWindow), KORVEL_HOOK(s, initializeTray), KORVEL_HOOK(s, refreshTokenOnce),
      KORVEL_HOOK(s, installAccountHooks), KORVEL_HOOK(s, unregisterPush), KORVEL_HOOK(s, registerPush),
      KORVEL_HOOK(s, currentPushToken), KORVEL_HOOK(s, checkLoginApproval), KORVEL_HOOK(s, recordDiagnostic),
      KORVEL_HOOK(s, applyCliControlPreference), KORVEL_HOOK(s, stopCliControlServer),
      KORVEL_HOOK(s, clearHealthRaceBackoff), KORVEL_HOOK(s, recordAppOpen), KORVEL_HOOK(s, flushTrialAnalytics),
      KORVEL_HOOK(s, resetApiBackoff), KORVEL_HOOK(s, refreshReminders), KORVEL_HOOK(s, expireSiteSelection),
      KORVEL_HOOK(s, refreshDomainConfig), KORVEL_HOOK(s, reportAppleAdsAttribution),
      KORVEL_HOOK(s, reportGa4AppInstance), KORVEL_HOOK(s, refreshInbox), KORVEL_HOOK(s, home),
      KORVEL_HOOK(s, signedIn), Hook{"accountRevision", s.accountRevision != nullptr},
      KORVEL_HOOK(s, extraNavigatorObservers), KORVEL_HOOK(s, updateAppLocale), KORVEL_HOOK(s, nativeMenusLocale),
      KORVEL_HOOK(s, diagnosticInteractions), KORVEL_HOOK(s, blockedSiteNotice)};
  // The links are taken by address to avoid copying them. The braced list needs one common element
  // type, so it works only as long as the five links share a type; std::pair turns the names into
  // plain const char pointers, which makes their different lengths irrelevant.
  for (const auto& [name, link] : {std::pair{"gift", &s.gift}, std::pair{"businessInvite", &s.businessInvite},
                                   std::pair{"deviceLink", &s.deviceLink}, std::pair{"externalServer", &s.externalServer},
                                   std::pair{"shareInvite", &s.shareInvite}}) {
    // The link's name is put in front, so an empty one reads "MyAppServices.gift.notifier is empty
    // in production" and not just "notifier".
    hooks.push_back({std::string(name) + ".notifier", link->notifier != nullptr});
    hooks.push_back({std::string(name) + ".announced", static_cast<bool>(link->announced)});
    hooks.push_back({std::string(name) + ".pending", static_cast<bool>(link->pending)});
  }
  expectAllSet("MyAppServices", hooks);
  EXPECT_EQ(s.accountRevision, &MyAPI::accountRevision());
  // The approval pages reach the sign-in and password-reset screens.
  expectAllSet("ApprovalScreenLinks", {KORVEL_HOOK(ApprovalScreenLinks::instance(), signInPage),
                                       KORVEL_HOOK(ApprovalScreenLinks::instance(), passwordResetPage)});
  // Every purchase entry lands through the purchase entry's flow, and notices show their
  // checkout button through the notice sheet's presenter.
  using EntryOpener = decltype(&openPurchaseEntryFlow);
  using NoticePresenter = decltype(&presentNotificationWithCheckout);
  // target() gives a pointer to the stored callable only if its type is exactly the one asked for,
  // and null otherwise. A lambda that merely forwards to the function would therefore fail here,
  // and the ASSERT keeps the next line from dereferencing null.
  ASSERT_TRUE(purchaseEntryOpener().target<EntryOpener>());
  // Another function of the same signature would get through the type check, so the address is
  // compared as well.
  EXPECT_EQ(*purchaseEntryOpener().target<EntryOpener>(), &openPurchaseEntryFlow);
  ASSERT_TRUE(checkoutNotificationPresenter().target<NoticePresenter>());
  EXPECT_EQ(*checkoutNotificationPresenter().target<NoticePresenter>(), &presentNotificationWithCheckout);
  // A change-IP link for one of several services asks through the app's service choice.
  using ServiceChoice = decltype(&askChangeIpService);
  // The same two steps as above: first the type of the stored callable, then which function it is.
  ASSERT_TRUE(changeIpPickService.target<ServiceChoice>());
  EXPECT_EQ(*changeIpPickService.target<ServiceChoice>(), &askChangeIpService);
  // The company activity consent asks through the notice's dialog, and a tunnel the company
  // policy stopped is told through the stop notice.
  using ConsentPrompt = decltype(&CorporateActivityNotice::prompt);
  ASSERT_TRUE(CorporateActivityConsent::prompt().target<ConsentPrompt>());
  EXPECT_EQ(*CorporateActivityConsent::prompt().target<ConsentPrompt>(), &CorporateActivityNotice::prompt);
  using StopShow = decltype(&CorporateTunnelStopNotice::show);
  // Read through the listener's accessor, so this sees what the run installed process-wide and not
  // a copy handed to this test.
  ASSERT_TRUE(corporateStopListener().target<StopShow>());
  EXPECT_EQ(*corporateStopListener().target<StopShow>(), &CorporateTunnelStopNotice::show);
}

// These hooks live in process-wide contexts, which the fixture's AppRun has filled by the time the
// body starts; nothing is called here to install them.
TEST_F(ProductionWiringTest, TheApiClientTheTokenRefreshAndTheDiagnosticsHaveTheirHooks) {
  const MyApiHooks& api = MyAPI::hooks();
  expectAllSet("MyApiHooks",
               {KORVEL_HOOK(api, reconnectHoldGate), KORVEL_HOOK(api, reconnectHoldReleased),
                KORVEL_HOOK(api, inReconnectHoldOwnerZone), KORVEL_HOOK(api, refreshInFlight),
                KORVEL_HOOK(api, awaitInFlightRefresh), KORVEL_HOOK(api, requestStarted),
                KORVEL_HOOK(api, requestFinished), KORVEL_HOOK(api, deferAuthRetry), KORVEL_HOOK(api, attemptFailed),
                KORVEL_HOOK(api, observeHttpDate), KORVEL_HOOK(api, languageCode),
                KORVEL_HOOK(api, deviceIdForLoginApproval),
                KORVEL_HOOK(api, session), KORVEL_HOOK(api, moveRefreshInFlight), KORVEL_HOOK(api, afterSignOut),
                KORVEL_HOOK(api, afterSignIn), KORVEL_HOOK(api, testDriveHeaders),
                KORVEL_HOOK(api, forgetDraxoIdentity), KORVEL_HOOK(api, handOverDiagnostics)});
  // Checks the concrete interceptor and not only that the slot is filled. An empty slot fails in
  // the same way, since a dynamic_cast of a null pointer gives null.
  EXPECT_NE(dynamic_cast<NopayAuthHeadersInterceptor*>(api.testDriveHeaders.get()), nullptr);
  // Texts below the screens (models, services) read the app's lookup.
  expectAllSet("app texts", {Hook{"setAppTexts", appTextsSet()}});
  const MyApiAccountClient& account = MyApiAccountClient::instance();
  expectAllSet("MyApiAccountClient", {KORVEL_HOOK(account, refreshHook), KORVEL_HOOK(account, alreadyRotatedHook)});

  // Read back from the token refresh itself rather than from the wiring code, so it is what a
  // refresh would really use.
  const TokenRefreshContext& refresh = TokenRefresh::context();
  expectAllSet("TokenRefreshContext", {KORVEL_HOOK(refresh, session), KORVEL_HOOK(refresh, forgetTunnelWish),
                                       KORVEL_HOOK(refresh, recordDiagnostic)});
  // Both must work on one session: with two, a token renewed by the refresh would not reach the
  // API client's requests, although both hooks would count as set.
  EXPECT_EQ(refresh.session, api.session);

  // The storage hook counts as set although no secure storage plugin is registered with the engine
  // yet; only the way to reach it is wired at this point.
  const CacheSealer::Config& sealer = CacheSealer::config();
  expectAllSet("CacheSealer", {KORVEL_HOOK(sealer, storage), KORVEL_HOOK(sealer, files), KORVEL_HOOK(sealer, workers),
                               KORVEL_HOOK(sealer, recordDiagnostic)});

  const FreeVpnConnection::Config& free = FreeVpnConnection::config();
  expectAllSet("FreeVpnConnection", {KORVEL_HOOK(free, files), KORVEL_HOOK(free, folder)});
  // Checked on its own because a storage hook missing here would concern the identity store, not
  // the free connection listed just above.
  EXPECT_TRUE(DraxoIdentityStore::config().storage) << "the Draxo identity's secure storage";

  const HandledFailureHooks& handled = handledFailureHooks();
  expectAllSet("HandledFailureHooks", {KORVEL_HOOK(handled, record), KORVEL_HOOK(handled, networkFailureReported)});
  EXPECT_TRUE(LoginApprovalPending::hasActionRecorder()) << "the login approval's action events";
  const LocalStoreContext& stores = LocalStoreContext::get();
  expectAllSet("LocalStoreContext", {KORVEL_HOOK(stores, clock), KORVEL_HOOK(stores, localUtcOffset),
                                     KORVEL_HOOK(stores, accountKey), KORVEL_HOOK(stores, accountRevision)});

  // Asks the wiring for the tray's services directly, so no tray has to be shown for this check.
  const DesktopTrayServices tray = wiredTrayServices();
  expectAllSet("DesktopTrayServices",
               {KORVEL_HOOK(tray, status), KORVEL_HOOK(tray, killSwitchBlocked), KORVEL_HOOK(tray, selectedProtocolName),
                KORVEL_HOOK(tray, desiredTunnel), KORVEL_HOOK(tray, notificationSettings),
                KORVEL_HOOK(tray, showNotification), KORVEL_HOOK(tray, inboxUnread), KORVEL_HOOK(tray, inboxChanges),
                KORVEL_HOOK(tray, updateChecksSupported), KORVEL_HOOK(tray, startManualUpdateCheck),
                KORVEL_HOOK(tray, recordAction), KORVEL_HOOK(tray, autostartEnabled),
                KORVEL_HOOK(tray, applyAutostart), KORVEL_HOOK(tray, handOverDiagnostics),
                KORVEL_HOOK(tray, flushPreferences), KORVEL_HOOK(tray, askQuit), KORVEL_HOOK(tray, nopayLines)});
  // The quit is asked through the app's confirm dialog and the test drive's lines come from
  // the source its home hooks attach.
  using AskQuit = decltype(&askTrayQuit);
  // As with the root services, a null target means another kind of callable, and the ASSERT guards
  // the dereference that follows.
  ASSERT_TRUE(tray.askQuit.target<AskQuit>());
  EXPECT_EQ(*tray.askQuit.target<AskQuit>(), &askTrayQuit);
  using LinesSource = decltype(&NopayTraySource::current);
  // The hook is set to the source's lookup function even while no source is attached. That is why
  // nopayLines counts as set here and the source itself is still expected to be unattached in the
  // exceptions test.
  ASSERT_TRUE(tray.nopayLines.target<LinesSource>());
  EXPECT_EQ(*tray.nopayLines.target<LinesSource>(), &NopayTraySource::current);
}

TEST_F(ProductionWiringTest, EveryNotificationTapHookIsSet) {
  // These are the defaults that production uses; the check covers only that they are present and
  // taps no notification.
  const NotificationOpenHooks h = defaultNotificationOpenHooks();
  expectAllSet("NotificationOpenHooks",
               {KORVEL_HOOK(h, trayReady), KORVEL_HOOK(h, showWindow), KORVEL_HOOK(h, nopayEndTapped),
                KORVEL_HOOK(h, openLocalTarget), KORVEL_HOOK(h, reportOpened), KORVEL_HOOK(h, enqueueChangeIp),
                KORVEL_HOOK(h, reportGiftRenewTap), KORVEL_HOOK(h, enqueueRenewal), KORVEL_HOOK(h, hasRootNavigator),
                KORVEL_HOOK(h, rootNavigatorLive), KORVEL_HOOK(h, findReminder), KORVEL_HOOK(h, markRead),
                KORVEL_HOOK(h, showTextWithCheckout), KORVEL_HOOK(h, showText)});
}

TEST_F(ProductionWiringTest, ThePushOpeningReachesThePagesThatExist) {
  // Only presence is checked, so no page is opened and no navigator is needed.
  const PushOpenPages p = defaultPushOpenPages();
  expectAllSet("PushOpenPages",
               {KORVEL_HOOK(p, trayReady), KORVEL_HOOK(p, showWindow), KORVEL_HOOK(p, currentScreen),
                KORVEL_HOOK(p, refreshServerNotifications), KORVEL_HOOK(p, markServerNotificationRead),
                KORVEL_HOOK(p, markServerNotificationReadByText), KORVEL_HOOK(p, assertAppBadge),
                KORVEL_HOOK(p, openAnnouncementBySlug), KORVEL_HOOK(p, openSupport), KORVEL_HOOK(p, isAgentConfirm),
                KORVEL_HOOK(p, showAgentConfirm), KORVEL_HOOK(p, showNoticeOffer), KORVEL_HOOK(p, showText)});
}

// The test drive's start-up step fills the sign-in header slot; the composition root gets
// the run's loop, the runner's channel and the build's package information, so that its
// first build can start (its life-cycle observers attach to the binding current then).
TEST_F(ProductionWiringTest, TheTestDrivesStartUpAndCompositionRootAreWired) {
  // The step has to run before the next two checks, since it is what fills the header slot;
  // building the run only wires the step.
  steps().installNopayBoot();
  EXPECT_TRUE(NopayBoot::installed());
  EXPECT_TRUE(NopayAuthHeadersInterceptor::hasHeaderSource()) << "the trial's sign-in headers";
  const NopayRuntimeContext& root = NopayRuntime::context();
  // Compares addresses: a different executor or messenger would also count as set, but its work
  // would not run on this engine's loop or reach its runner.
  EXPECT_EQ(root.executor, &host->appContext().executor());
  EXPECT_EQ(root.messenger, &host->appContext().messenger());
  // ASSERT, because calling an empty std::function throws.
  ASSERT_TRUE(root.packageInfo) << "the build's package information";
  toolkit::async::Future<PackageInfo> package = root.packageInfo();
  // The future is settled by work on the loop, so the loop is drained before its value is read.
  ui.runUntilIdle();
  // Compared with the build's own package information, so the test does not change with each
  // release.
  EXPECT_EQ(package.value().version, appPackageInfo().version);
}

// What only a subsystem still to come fills (hook: subsystem). Each must still be empty:
// once its subsystem sets it, it leaves this list for the ones above.
TEST_F(ProductionWiringTest, TheHooksOfLaterSubsystemsAreTheListedOnesAndStillEmpty) {
  // Works the other way round from the lists above: an entry that becomes set makes the test fail.
  // The values are read when the vector is built, after the fixture's run has wired everything it
  // can.
  const std::vector<std::pair<Hook, std::string>> exceptions{
      {Hook{"NopayTraySource (the test drive's home hooks)", NopayTraySource::attached()},
       "30 Free test drive: engine and native side"},
      {Hook{"MyVPN::state().selectedServiceIdReader", static_cast<bool>(MyVPN::state().selectedServiceIdReader)},
       "13 Home screen: connection control"},
  };
  for (const auto& [hook, subsystem] : exceptions) {
    // The message names both the hook and its subsystem, so whoever wires it learns which entry to
    // move.
    EXPECT_FALSE(hook.set) << hook.name << " is set now: move it from the exceptions (" << subsystem << ")";
  }
}

TEST_F(ProductionWiringTest, TheWiredHooksReachTheirServices) {
  // The client identity carries the build's own version and build number.
  auto loaded = steps().loadClientIdentity();
  // Advances virtual time until the future is ready or the given time is used up. The steps that
  // follow rely on this pattern: a wait that runs out shows in the checks after it.
  ui.advanceUntil([&] { return loaded.isReady(); }, 1s);
  const PackageInfo package = appPackageInfo();
  // With version 1.2.3 and build number 45 the identity reads "1.2.3+45"; with no build number it
  // is plain "1.2.3", without a trailing plus.
  EXPECT_EQ(ClientIdentity::version(),
            package.buildNumber.empty() ? package.version : package.version + "+" + package.buildNumber);

  // A request gets its request id, and a failure without an answer pauses the pollers.
  auto options = std::make_shared<http::RequestOptions>();
  // The options are shared, so the hook writes the header into the same object that the next lines
  // read.
  MyAPI::hooks().requestStarted(options);
  ASSERT_TRUE(options->headers.value(ClientDiagnostics::kRequestIdHeader).has_value());
  EXPECT_TRUE(crypto::isUuidV4Text(*options->headers.value(ClientDiagnostics::kRequestIdHeader)));
  // The backoff is one object for the process. Cleared first, so that the refusal below can come
  // only from the failure reported here.
  ApiBackoff::instance().reset("test");
  const http::HttpException refused = http::HttpException::transport(
      http::FailureKind::connectionError, options, {.cause = http::FailureCause::socket, .osError = 111});
  // The nullopt stands for the absent response and the exception for the reason. Together they
  // make this a failure without an answer, as opposed to an error status from a server.
  MyAPI::hooks().requestFinished(options, std::nullopt, std::make_exception_ptr(refused));
  EXPECT_FALSE(ApiBackoff::instance().allow());
  // Lifts the pause again, as it would otherwise hold back pollers in the rest of this test and in
  // later ones of the same process.
  ApiBackoff::instance().reset("test");

  // An answer's date becomes the server clock hint.
  MyAPI::hooks().observeHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt);
  ASSERT_TRUE(DraxoVPNProtocol::lastServerClockObservation().has_value());
  // The date is 784111777 seconds after the Unix epoch, so 784111777000 in milliseconds.
  EXPECT_EQ(time::toUnixMillis(DraxoVPNProtocol::lastServerClockObservation()->serverTime), 784111777000);

  // The device-id header has the install's analytics id.
  auto deviceId = MyAPI::hooks().deviceIdForLoginApproval();
  ui.advanceUntil([&] { return deviceId.isReady(); }, 1s);
  // The order of the two conditions matters: the error is asked for only once the future is ready.
  ASSERT_TRUE(deviceId.isReady() && !deviceId.hasError());
  EXPECT_TRUE(crypto::isUuidV4Text(deviceId.value()));

  // The stores' local times follow the zone plugin the runner registers after the entry.
  EXPECT_EQ(LocalStoreContext::get().utcOffset(), std::chrono::minutes{0}) << "no zone plugin yet";
  // Registered only now, after the zero offset was read, to show that the offset is looked up when
  // asked for and not fixed while the run was wired.
  host->plugins().registrarForPlugin(plugins::kLocalTimeZonePluginName).addPlugin<plugins::LocalTimeZone>(
      std::make_shared<plugins::LinuxLocalTimeZone>(ui, [] { return std::optional<std::string>("Asia/Kolkata"); }));
  // India's time is five and a half hours ahead of UTC: 5 * 60 + 30 = 330 minutes.
  EXPECT_EQ(LocalStoreContext::get().utcOffset(), std::chrono::minutes{330});

  // An ended session forgets the tunnel wish; an unverified refusal is recorded.
  VpnDesiredState::_wishServiceId = "42";
  // The wish is set directly beforehand, so there is something to forget. The effect is awaited
  // because the hook returns nothing to wait on here.
  TokenRefresh::context().forgetTunnelWish("session_expired");
  ui.advanceUntil([] { return !VpnDesiredState::_wishServiceId.has_value(); }, 1s);
  EXPECT_FALSE(VpnDesiredState::_wishServiceId.has_value());
  TokenRefresh::context().recordDiagnostic("session_refusal_unverified", {{"status", 401}, {"origin", "primary"}});
  // Nothing is advanced between the call and this check, so the record has to reach the log within
  // the call itself.
  EXPECT_TRUE(logs.containsFragment("session_refusal_unverified")) << ::testing::PrintToString(logs.formatted());

  // Forgetting the account's Draxo identity deletes the free tier's kept allocation, which
  // lives in the app's support folder.
  const std::optional<std::string> kept = FreeVpnConnection::_keptFile();
  // Without a path there would be nothing to create or delete, and the dereferences below would be
  // invalid.
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::filesystem::path(*kept).parent_path(), folder);
  { std::ofstream(*kept) << "sealed"; }
  // It also deletes the signed-out account's own Draxo device key, and no other.
  auto keys = std::make_shared<plugins::FakeSecureStorage>(ui);
  // Puts an in-memory store behind the plugin's name. It is registered after the run was wired, so
  // the identity store and the speed-test journal must look the storage up at the time of use.
  host->plugins().registrarForPlugin(plugins::kSecureStoragePluginName).addPlugin<plugins::SecureStorage>(keys);
  // Two accounts, so that the test can tell deleting the right key from deleting every key.
  const std::string ownKey = DraxoIdentityStore::nameFor("owner-9");
  const std::string otherKey = DraxoIdentityStore::nameFor("owner-10");
  keys->seed(ownKey, "{}");
  keys->seed(otherKey, "{}");
  // The claim client_id is what ties the access token to owner-9 and so to ownKey.
  const std::string claims = json::Json{{"client_id", "owner-9"}}.dump();
  // Three parts separated by dots, as in a JWT. The middle part is the claims in URL-safe base64
  // without padding, the encoding that the format prescribes for it.
  MyAPI::accessToken = "h." +
                       crypto::base64Encode(crypto::asBytes(claims), crypto::Base64Alphabet::Url,
                                            crypto::Base64Padding::Without) +
                       ".s";
  // The token is cleared on the next line, before the loop runs again. The hook must therefore
  // work out the account while it is being called; reading the token later would find none and
  // leave the key behind.
  auto forgotten = MyAPI::hooks().forgetDraxoIdentity();
  MyAPI::accessToken.reset();
  // Waits for both the future and the file, so neither check below depends on which of the two
  // finishes first.
  ui.advanceUntil([&] { return forgotten.isReady() && !std::filesystem::exists(*kept); }, 5s);
  EXPECT_FALSE(std::filesystem::exists(*kept));
  ASSERT_TRUE(forgotten.isReady());
  EXPECT_FALSE(forgotten.hasError());
  EXPECT_FALSE(keys->stored(ownKey));
  // The second account on the device must keep its key, or it would lose its identity through
  // someone else's sign-out.
  EXPECT_TRUE(keys->stored(otherKey));

  // The speed-test leases keep their recovery record in the same secure storage: a record
  // left there by another account holds a new lease back before anything is sent.
  const std::string device(32, 'a');
  const std::string recoveryKey(64, 'b');
  // The recovery_id is computed from the same device, region, time limit and key as the fields
  // beside it. Changing one of these means changing it in both places, or the record no longer
  // agrees with itself.
  keys->seed(SpeedRecoveryJournal::kStorageKey,
             json::Json{{"v", 1},
                        {"owner_binding", std::string(64, 'c')},
                        {"device_id", device},
                        {"region", "de-fra"},
                        {"recovery_key", recoveryKey},
                        {"recovery_not_after", 1800000000},
                        {"recovery_id", SpeedRecoveryJournal::proofId(device, "de-fra", 1800000000, recoveryKey)}}
                 .dump());
  // Uses the same device and region as the stored record; what differs is the owner it is bound
  // to, and this is what must stop the new lease.
  auto lease = reserveSpeedPoint({.deviceId = device, .region = "de-fra"}).future();
  ui.advanceUntil([&] { return lease.isReady(); }, 1s);
  // Needed before value(), which is meant to throw the stored failure and not to be asked of an
  // unsettled future.
  ASSERT_TRUE(lease.isReady());
  try {
    (void)lease.value();
    // Reached only if value() returned normally, meaning a lease was granted. An exception of
    // another type is not caught here and fails the test through the framework.
    ADD_FAILURE() << "a lease while another account's record is pending";
  } catch (const SpeedRecoveryFailure& failure) {
    // The code tells this refusal apart from other recovery failures, which share the exception
    // type.
    EXPECT_EQ(failure.code(), "release_pending");
  }
}

// The Windows engine driver reaches the runner's end of the engine's messenger and pauses on
// the engine's loop: a start and a stop go through against the fake VPN channel there.
TEST_F(ProductionWiringTest, TheWindowsEngineDriverTalksToTheRunnersVpnChannel) {
  // Listens on the engine's messenger, so a driver wired to any other messenger would get no
  // answer from it. It must exist before connect() sends the first call.
  testing::fakes::FakeVpnChannel vpn(host->messenger());
  WindowsVPNProtocol driver(VPNProtocolType::wireguard);
  auto started = driver.connect("[Interface]\nPrivateKey = a\nAddress = 10.8.0.2/32\n");
  ui.advanceUntil([&] { return started.isReady(); }, 10s);
  ASSERT_TRUE(started.isReady());
  EXPECT_EQ(started.value(), (ConnectResult{ConnectResultReason::success, std::nullopt}));
  // The order is part of the check: the state is asked for before the connect and again after it.
  EXPECT_EQ(vpn.methods(),
            (std::vector<std::string>{"setupVPN", "wireguardStatus", "wireguardConnect", "wireguardStatus"}));
  // Index 1 is the second status call, the one after the connect. The gap is virtual time, so it
  // can be compared exactly: a pause on a real clock would not show up as 200 ms here.
  EXPECT_EQ(vpn.calls("wireguardStatus")[1].at - vpn.lastCall("wireguardConnect")->at, 200ms);

  auto stopped = driver.disconnect();
  ui.advanceUntil([&] { return stopped.isReady(); }, 10s);
  ASSERT_TRUE(stopped.isReady());
  EXPECT_TRUE(stopped.value());
  // The stop is judged by the service's state at the runner's end as well as by the driver's own
  // answer.
  EXPECT_EQ(vpn.wireguardService(), testing::fakes::FakeServiceState::absent);
}

TEST_F(ProductionWiringTest, TheReconnectHoldTalksToTheRunnerAndEveryTransportOfTheAppWaitsAtItsGate) {
  // The two raw pointers are written out with a null check and the lookup goes through the macro;
  // both forms come to the same set-or-empty question.
  const ReconnectHold::Config& hold = ReconnectHold::config();
  expectAllSet("ReconnectHold::Config", {Hook{"messenger", hold.messenger != nullptr},
                                         Hook{"executor", hold.executor != nullptr}, KORVEL_HOOK(hold, lookup)});
  // Being set is not enough: an arm sent over a different messenger would not reach this engine's
  // runner, and waits on another executor would not follow its loop.
  EXPECT_EQ(hold.messenger, &host->appContext().messenger());
  EXPECT_EQ(hold.executor, &host->appContext().executor());

  // An arm reaches the runner's hold channel over the engine's messenger.
  korvel::testing::fakes::FakeReconnectHoldChannel runnerHold(host->messenger());
  // The node is from an address range reserved for documentation; the arm only hands it to the
  // fake channel.
  auto armed = ReconnectHold::arm({.engine = "xray", .nodes = {"198.51.100.7"}});
  ui.advanceUntil([&] { return armed.isReady(); }, 10s);
  ASSERT_TRUE(armed.isReady() && !armed.hasError());
  EXPECT_EQ(armed.value(), 1);
  EXPECT_TRUE(runnerHold.armed());
  // Virtual time stands still unless the executor is advanced, so the deadline can be compared
  // exactly. Time passing between the runner's taking the arm and this line would break the
  // equality.
  EXPECT_EQ(runnerHold.deadline(), ui.now() + 75s);
  // Released before the transport checks, so that the gate is open again for the rest of the test.
  auto released = ReconnectHold::releaseAll();
  ui.advanceUntil([&] { return released.isReady(); }, 10s);
  EXPECT_FALSE(runnerHold.armed());

  // The hold's name lookups are the toolkit's resolver (a literal answers without a lookup).
  auto literal = hold.lookup("127.0.0.1");
  ui.advanceUntil([&] { return literal.isReady(); }, 10s);
  ASSERT_TRUE(literal.isReady() && !literal.hasError());
  // at(0) throws on an empty answer, which fails the test rather than reading past the end.
  EXPECT_EQ(literal.value().at(0).toString(), "127.0.0.1");

  // The entry's early step installs the HTTP overrides: the API client's transport is the
  // hold's adapter around a gated transport made the process-wide way.
  steps().installReconnectHoldHttpOverrides();
  EXPECT_TRUE(ReconnectHoldHttpOverrides::installed());
  // Made after the overrides are installed, because a transport takes them up when it is created.
  http::HttpClient client;
  ApiEndpoint::configureMirrorHttpClient(client);
  // The cast gives null for any other adapter, hence the ASSERT before inner() is called.
  auto adapter = std::dynamic_pointer_cast<ReconnectHoldAdapter>(client.adapter());
  ASSERT_NE(adapter, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ReconnectHoldHttpClient>(adapter->inner()), nullptr);
  // The overrides apply to the whole process, so they are removed here; later tests would
  // otherwise get gated transports without having run the step.
  http::HttpOverrides::setCurrent(nullptr);

  // The start-up step "on-demand flag" has nothing native to read here.
  EXPECT_TRUE(steps().syncKillSwitchFromNative().isReady());
}

// The process's artefact exporter saves through the runner's export channel on the engine's
// messenger.
TEST_F(ProductionWiringTest, TheBlockedSitesHistoryTalksToTheRunnersDraxoChannel) {
  // Answers on the engine's messenger in place of the runner and records which methods were
  // called.
  testing::fakes::FakeDraxoChannel draxo(host->messenger());
  auto fetched = SplitBlockedSites::fetch();
  ui.advanceUntil([&] { return fetched.isReady(); }, 10s);
  ASSERT_TRUE(fetched.isReady());
  // An empty list alone would not prove much, since it could also come from a channel that gave no
  // answer. The recorded call and the availability below show that the question was asked and
  // answered.
  EXPECT_TRUE(fetched.value().empty());
  EXPECT_EQ(draxo.methods(), std::vector<std::string>{"blockedEvents"});
  EXPECT_EQ(SplitBlockedSites::lastAvailability(), "available");
}

TEST_F(ProductionWiringTest, TheArtefactExporterTalksToTheRunnersExportChannel) {
  // Takes the place of the runner's save step and keeps the files handed to it, so the test can
  // look at the bytes.
  korvel::testing::fakes::FakeArtifactExportChannel exports(host->messenger());
  std::optional<ProtocolArtifact> profile =
      ProtocolArtifact::fromLegacy("peer1_conf", crypto::base64Encode(crypto::asBytes("[Interface]\n")));
  // fromLegacy returns an optional, so its result is checked before it is dereferenced for the
  // export.
  ASSERT_TRUE(profile.has_value());
  auto exported = ProtocolArtifactExporter::instance().exportArtifacts({*profile});
  ui.advanceUntil([&] { return exported.isReady(); }, 10s);
  ASSERT_TRUE(exported.isReady() && !exported.hasError());
  // One profile goes in, so the result has to report completion with a count of 1.
  EXPECT_EQ(exported.value(), (ArtifactExportResult{ArtifactExportStatus::completed, 1}));
  ASSERT_EQ(exports.savedFiles().size(), 1u);
  // The profile was given as base64 text, but the saved file must have the decoded bytes,
  // "[Interface]" and a line break.
  EXPECT_EQ(exports.savedFiles()[0].bytes, crypto::toBytes("[Interface]\n"));
}

// The process's installed-programs list asks the runner's programs channel on the engine's
// messenger.
TEST_F(ProductionWiringTest, TheInstalledProgramsListTalksToTheRunnersProgramsChannel) {
  // The channel's name comes from the class under test, so both ends agree on it, and the reply
  // has to be scripted before the list is asked for.
  korvel::testing::fakes::ScriptedChannel programs(AndroidInstalledApps::kChannel, host->messenger());
  programs.script("getLaunchableApps",
                  {korvel::testing::fakes::Reply::value(toolkit::channels::EncodableList{toolkit::channels::EncodableMap{
                      {toolkit::channels::EncodableValue("packageName"), toolkit::channels::EncodableValue("C:\\Tools\\Tool.exe")},
                      {toolkit::channels::EncodableValue("label"), toolkit::channels::EncodableValue("Tool")}}})});
  auto listed = AndroidInstalledApps::getLaunchableApps();
  ui.advanceUntil([&] { return listed.isReady(); }, 10s);
  ASSERT_TRUE(listed.isReady() && !listed.hasError());
  // The path comes back in lower case, C:\Tools\Tool.exe as c:\tools\tool.exe, while the label
  // keeps its spelling. Code that looks up a program by its path has to use the lower-case form.
  EXPECT_EQ(listed.value(), std::vector<InstalledAppInfo>{InstalledAppInfo("c:\\tools\\tool.exe", "Tool")});
}

TEST_F(ProductionWiringTest, TheFontLicenceStepRegistersTheArabicFontsLicenceFromTheAssets) {
  // The registry is shared by the process; emptied first, so that the single entry expected below
  // is the one this step adds.
  toolkit::ui::LicenseRegistry::reset();
  steps().registerFontLicence();
  auto licences = toolkit::ui::LicenseRegistry::licenses();
  ui.advanceUntil([&] { return licences.isReady(); }, 1s);
  ASSERT_TRUE(licences.isReady() && !licences.hasError());
  // ASSERT, because the two checks after it index the first entry.
  ASSERT_EQ(licences.value().size(), 1u);
  EXPECT_EQ(licences.value()[0].packages, std::vector<std::string>{kArabicFontPackage});
  EXPECT_NE(licences.value()[0].text.find("SIL Open Font License"), std::string::npos);
}

// The language page reaches the run's own localisation facility, whose choice of language
// is kept in the preferences under "locale" for the next start.
TEST_F(ProductionWiringTest, TheLanguageChoiceGoesThroughTheRunsFacilityIntoThePreferences) {
  // Comes first, as both getInstance() and the loading of the translations need the store in place
  // to read from.
  steps().installPreferencesStore();
  auto prefs = Preferences::getInstance();
  ui.advanceUntil([&] { return prefs.isReady(); }, 5s);
  ASSERT_TRUE(prefs.isReady() && !prefs.hasError());
  // The facility is taken only after this step has finished, so a choice made on it is not
  // overtaken by the initial loading.
  auto loaded = steps().loadTranslations();
  ui.advanceUntil([&] { return loaded.isReady(); }, 5s);
  ASSERT_TRUE(loaded.isReady() && !loaded.hasError());
  toolkit::l10n::LocalizationController* facility = LanguageFacility::controller();
  ASSERT_NE(facility, nullptr);
  auto switched = facility->setLocale(toolkit::l10n::Locale("de"));
  ui.advanceUntil([&] { return switched.isReady(); }, 5s);
  ASSERT_TRUE(switched.isReady() && !switched.hasError());
  // Runs whatever is still queued after the switch, so that the preferences are read after any
  // write left on the loop.
  ui.runUntilIdle();
  EXPECT_EQ(prefs.value()->getString("locale"), "de");
  // A newly made store has no memory of the switch, so it can find the language only in the
  // preferences, as the next start of the app does.
  EXPECT_EQ(PreferencesLocaleStore().read(), "de");
}

}  // namespace
}  // namespace korvel::app
