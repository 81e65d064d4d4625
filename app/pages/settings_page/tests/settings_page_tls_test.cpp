// The settings page in the widget tester against the local HTTPS backend over real TLS:
// which entries show signed in and signed out, the pills and labels from their stored
// values, the account block's request (a failure after a cached success), the e-mail change
// action, sign-out, account deletion, the command-line control switch with the app's
// control server and the ad-block DNS switch. Answers come in real time; the page's own timers run on the tester's
// virtual clock.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/features/gifts/gift_account_entry.h"
#include "app/pages/delete_account/delete_account_page.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/pages/settings_page/state/account_info_cache.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/pages/settings_page/view/settings_page_keys.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/control/cli_control_settings.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"
#include "app/services/settings/adblock_dns_settings.h"
#include "app/services/update/check/update_endpoints.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/scripted_preferences_storage.h"
#include "app/widgets/settings/account_info_widget.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace channels = toolkit::channels;
namespace keys = settings_page_keys;
using namespace std::chrono_literals;
using detail::SettingsPageState;
using toolkit::async::Future;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The services differ by id alone; the location is the same for all of them.
json::Json serviceJson(const std::string& id) { return json::Json{{"id", id}, {"location", "Oslo, NO"}}; }

std::shared_ptr<const toolkit::l10n::Localizations> pageTexts(const std::string& language = "en") {
  return widget_testing::texts({{"settings_badge_subscriptions", "Plans"},
                                {"settings_badge_active_vpns", "{count} active"},
                                {"about_app_subtitle", "About this app"},
                                {"about_app_subtitle_version", "Version {version}"},
                                {"cli_control_failed", "The control socket could not be opened"},
                                {"unexpected_error", "Something went wrong"}},
                               language);
}

// The runner's end of the control channel as far as the switch needs it: "start" answers
// `startAnswer` and "stop" succeeds; every call is noted.
class RunnerControlEnd {
 public:
  // The handler captures `this`, so the object has to stay at one address; the fixture holds it by
  // pointer and the restart test as a local.
  explicit RunnerControlEnd(channels::BinaryMessenger& runner) : _channel(CliControlServer::kChannel, runner) {
    _channel.setMethodCallHandler([this](channels::MethodCall call, channels::MethodResult result) {
      // The call is noted before it is answered, so a refused "start" is in the list too.
      calls.push_back(call.method);
      // `startAnswer` is read on each call, so a test can change it halfway. A refusal is a
      // successful reply carrying false, not a channel error.
      if (call.method == "start") {
        result.success(startAnswer);
      } else {
        result.success();
      }
    });
  }
  bool startAnswer = true;
  std::vector<std::string> calls;

 private:
  // Declared last, the channel is destroyed before the answer and the list that its handler uses.
  channels::MethodChannel _channel;
};

// The fixture joins two kinds of time: the page's frames and timers follow the tester's virtual
// clock, while the backend answers in real time, and driveUntil moves both. The process-wide
// services are pointed at the tester's loop, clock and storage in SetUp and detached in TearDown,
// in an order that lets none of them keep a pointer to something already destroyed.
class SettingsPageTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    tester = std::make_unique<ui::WidgetTester>(ui::WidgetTesterOptions{.size = {420, 2400}});
    // The scope makes the tester's executor current for the test body as well, so futures started
    // here run on the same loop as the page.
    scope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    // This is a plain pointer into the tester, so the context must be reset before the tester
    // goes.
    LocalStoreContext::set({.clock = &tester->clock()});
    BusinessState::instance().reset();
    RireConnectPolicy::instance().reset();
    SettingsAccountInfoCache::instance().drop();
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
    storage = std::make_shared<plugins::FakeSecureStorage>(tester->executor());
    DraxoStartOptions::configure({.storage = storage});
    ActiveServicesCacheService::instance().configure({.files = std::make_shared<MemoryFileSystem>(tester->clock()),
                                                      .storage = storage,
                                                      .folder = [] { return std::string("/support"); },
                                                      .memoryOnly = true,
                                                      .session = &MyApiAccountClient::instance()});
    // The home page's update check reaches the update bucket and the site mirror on the
    // local backend too (whose certificate names the mirror), never through a name lookup.
    UpdateEndpoints updates;
    // The local server's certificate comes from its own CA, which has to be added here or the TLS
    // handshake would fail.
    updates.transport.security = std::make_shared<toolkit::http::SecurityContext>(false);
    updates.transport.security->addTrustedCertificatesPem(server->caCertificatePem());
    for (const std::string& origin : {updates.bucketOrigin, updates.mirrorOrigin}) {
      // An entry reads host, port, then the address and port to connect to instead. For a host "h"
      // and a server on port 8443 it is "h:443:", then `address`, then ":8443": the request keeps
      // its host name while the socket goes to the local backend.
      updates.transport.connectTo.push_back(hostOf(origin) + ":443:" + address + ":" + std::to_string(server->port()));
    }
    UpdateEndpoints::set(std::move(updates));
    ClientIdentity::reset();
    ClientIdentity::setPackageInfoSource(
        [] { return toolkit::async::makeReadyFuture(PackageInfo{.version = "1.4.2", .buildNumber = "310"}); });
    // The identity is loaded before a page opens, so the about entry has its version from the
    // first frame.
    ASSERT_TRUE(drive(ClientIdentity::load()));
    // What one end of the pair sends arrives at the other. Both ends are members because the
    // control server is handed only a raw pointer to the app's end.
    std::tie(runnerEnd, appEnd) = channels::BinaryMessenger::linkedPair(tester->executor());
    runner = std::make_unique<RunnerControlEnd>(*runnerEnd);
    CliControlServer::instance().configure({.messenger = appEnd.get()});
  }
  void TearDown() override {
    if (active) {
      // Faults go first, so that a delay or error left by the test does not act on requests still
      // made during the cleanup.
      server->clearFaults();
      // This disposes the page while the services it listens to are still configured.
      tester->pumpWidget(ui::SizedBox::create({}));
      HomeTrayActions::clearHandler();
      VpnConnectionHistory::instance().reset();
      (void)drive(CliControlServer::instance().stop());
      // The stop above still needs the runner to answer it. Only then does the empty configuration
      // drop the raw messenger pointer, well before `appEnd` is destroyed.
      CliControlServer::instance().configure({});
      (void)drive(ActiveServicesCacheService::instance().clear());
      ActiveServicesCacheService::instance().configure({});
      ServiceConfigurationCache::instance().configure({});
      DraxoStartOptions::reset();
      DraxoCanary::reset();
      ClientIdentity::reset();
      UpdateEndpoints::set({});
      SettingsAccountInfoCache::instance().drop();
      RireConnectPolicy::instance().reset();
      BusinessState::instance().reset();
      LocalStoreContext::reset();
      // Closing the connections ends requests still under way; the idle after it lets their
      // continuations run while the loop still exists.
      MyAPI::_http().close(true);
      tester->idle();
      // Teardown runs against the order of creation: the handler before the messengers, the
      // messengers before the executor they were linked on, and the scope before the tester that
      // owns that executor.
      runner.reset();
      appEnd.reset();
      runnerEnd.reset();
      scope.reset();
      tester.reset();
    }
    SignedInTlsTest::TearDown();
  }

  // Runs the page's loop and the network together until done (a safety bound, not a timing),
  // then lets the frames settle.
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    // Between looks at the network each round draws a frame and runs the queued tasks, without
    // which an answer that has arrived would never reach the page. The limit is real time.
    const bool reached = pumpUntil(done, limit, [&] {
      tester->pump();
      tester->idle();
    });
    // Six frames of 50 ms move the virtual clock by 300 ms, also when the limit was hit. Checks
    // after a wait therefore see the page a little later than the moment the condition became
    // true, and a shorter virtual timer may have fired by then.
    for (int i = 0; i < 6; ++i) tester->pump(50ms);
    return reached;
  }
  template <class T>
  bool drive(const Future<T>& f) {
    return driveUntil([&] { return f.isReady(); });
  }

  // The settings page pushed as the home screen pushes it, over an empty first route.
  void open(const std::string& language = "en") {
    // The empty first route gives the page something to be popped back to, which is how it closes
    // and completes `closed`.
    tester->pumpWidget(widget_testing::app(ui::SizedBox::expand(), pageTexts(language), navigatorKey));
    closed = navigator().pushFor<bool>(MyNavigator::rightRoute(
        SettingsPage::kRouteName, SettingsPage::create({.onLogout = [this] { ++logouts; }})));
    // A single frame and one idle, with no wait for the network: loads started by the page may
    // still be running when this returns.
    tester->pump();
    tester->idle();
  }
  // This dereferences the key's state, so it is valid only while an app built with `navigatorKey`
  // is mounted.
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  // The state is looked up anew on each call because the tests replace the page; a kept reference
  // would dangle once the page is removed.
  SettingsPageState& page() { return tester->state<SettingsPageState>(ui::find::byType<SettingsPage>()); }
  bool isOpen() { return ui::find::byType<SettingsPage>().count() > 0; }
  bool shows(const std::string& k) { return ui::find::byKey(key(k)).count() > 0; }
  bool showsText(const std::string& text) { return ui::find::text(text).count() > 0; }
  // The page's first loads and its account block have answered.
  bool settled() {
    // The check for an open page comes first since page() needs one. An account outcome counts
    // whether it is data or a failure, and signed out none is expected because no request is made.
    return isOpen() && page()._cliControlEnabled.has_value() &&
           (!MyAPI::hasAccessToken() || page()._accountInfoOutcome.has_value());
  }
  void openAndSettle(const std::string& language = "en") {
    open(language);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(driveUntil([&] { return settled(); }));
  }
  void saveCachedServices(int count) {
    ActiveServiceList list;
    for (int i = 0; i < count; ++i) list.push_back(ActiveService::fromJson(serviceJson("svc-" + std::to_string(i))));
    ASSERT_TRUE(drive(ActiveServicesCacheService::instance().save(list)));
  }
  std::optional<bool> storedCliControl() {
    Future<bool> stored = CliControlSettings::isEnabled();
    // None means the read did not finish in time, which keeps a stuck store apart from a stored
    // false.
    if (!drive(stored)) return std::nullopt;
    return stored.value();
  }

  // Declared first: it outlives the tester's loop and what that loop drops at its end.
  app::testing::ScopedConnectionState controller;
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> scope;
  std::shared_ptr<plugins::FakeSecureStorage> storage;
  std::unique_ptr<channels::BinaryMessenger> runnerEnd;
  std::unique_ptr<channels::BinaryMessenger> appEnd;
  std::unique_ptr<RunnerControlEnd> runner;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  Future<std::optional<bool>> closed;
  int logouts = 0;
};

TEST_F(SettingsPageTlsTest, SignedInShowsTheAccountCardAndEveryAccountEntry) {
  openAndSettle();
  EXPECT_TRUE(showsText(server->settings().testAccountEmail)) << "the card of the account info answer";
  EXPECT_TRUE(shows(AccountInfoWidget::kLogoutKey));
  EXPECT_TRUE(shows(GiftAccountEntry::kKey));
  for (const char* k : {keys::kSubscriptions, keys::kServiceHistory, keys::kSharing, keys::kDevices,
                        keys::kExternalServer, keys::kReferral, keys::kLocalDns, keys::kDeleteAccount,
                        keys::kNotifications, keys::kLanguage, keys::kTray, keys::kKillSwitch, keys::kTvConsoles,
                        keys::kCliControl, keys::kDraxoDiagnostics, keys::kSupport, keys::kAbout}) {
    EXPECT_TRUE(shows(k)) << k;
  }
  EXPECT_FALSE(shows(keys::kGifts)) << "signed in, gifts come through the account's gift entry";
  EXPECT_FALSE(shows(keys::kLogin));
  EXPECT_TRUE(shows(keys::kAdBlockDnsToggle)) << "the ad-block DNS switch is always offered";
  // The expected value is taken from the policy itself, so the test holds whether the policy is on
  // or off.
  EXPECT_EQ(shows(keys::kRireConnect), RireConnectPolicy::instance().isEnabled());
}

TEST_F(SettingsPageTlsTest, SignedOutShowsOnlyTheOutsideServerAndGiftsShortcuts) {
  // The tokens go before the page is built, so it is signed out from its first frame and the count
  // of zero requests below covers its whole life.
  MyAPI::_clearTokensForAccountChange();
  openAndSettle();
  EXPECT_TRUE(shows(keys::kLogin));
  EXPECT_TRUE(shows(keys::kExternalServer));
  EXPECT_TRUE(shows(keys::kGifts));
  EXPECT_TRUE(shows(keys::kAdBlockDnsToggle)) << "signed out too";
  for (const char* k : {AccountInfoWidget::kLogoutKey, GiftAccountEntry::kKey, keys::kSubscriptions, keys::kDevices,
                        keys::kReferral, keys::kLocalDns, keys::kDeleteAccount}) {
    EXPECT_FALSE(shows(k)) << k;
  }
  EXPECT_EQ(server->requestCount("GET", "/account/info"), 0u) << "no account to ask about";
}

TEST_F(SettingsPageTlsTest, TheSubscriptionsPillCountsTheCachedServicesFromTwo) {
  struct Case {
    int services;
    std::string pill;
  };
  for (const Case& c : {Case{0, "Plans"}, Case{1, "Plans"}, Case{2, "2 active"}}) {
    // The cached list stays from one round to the next, so the case without services has to come
    // first; it saves nothing and relies on the cache being empty.
    if (c.services > 0) saveCachedServices(c.services);
    openAndSettle();
    // The search is limited to the subscriptions entry, so the same words elsewhere on the page
    // cannot satisfy it.
    EXPECT_EQ(ui::find::descendant(ui::find::byKey(key(keys::kSubscriptions)), ui::find::text(c.pill)).count(), 1u)
        << c.services;
    tester->pumpWidget(ui::SizedBox::create({}));
  }
}

TEST_F(SettingsPageTlsTest, ModeLanguageAndAboutPillsShowTheirStoredValues) {
  // The mode is stored before the page opens because the page reads it in its initial loads.
  ASSERT_TRUE(drive(DraxoCanary::setDiagnosticMode("d2")));
  openAndSettle("ja");
  EXPECT_EQ(page()._draxoDiagnosticMode, "d2");
  EXPECT_EQ(ui::find::descendant(ui::find::byKey(key(keys::kDraxoModePill)), ui::find::text("DRAXO 2")).count(), 1u);
  // "ja" has no own name in the label table, so the pill shows the code in capitals.
  EXPECT_EQ(ui::find::descendant(ui::find::byKey(key(keys::kLanguagePill)), ui::find::text("JA")).count(), 1u);
  EXPECT_TRUE(showsText("Version 1.4.2 (310)"));
  EXPECT_EQ(ui::find::descendant(ui::find::byKey(key(keys::kAboutPill)), ui::find::text("v1.4.2")).count(), 1u);

  // The page is removed before the stored values change; the next one starts with a new state and
  // has to read them itself.
  tester->pumpWidget(ui::SizedBox::create({}));
  ASSERT_TRUE(drive(DraxoCanary::setDiagnosticMode("auto")));
  ClientIdentity::reset();
  // An empty package info leaves the client without a version, which selects the plain subtitle
  // and drops the pill.
  ClientIdentity::setPackageInfoSource([] { return toolkit::async::makeReadyFuture(PackageInfo{}); });
  ASSERT_TRUE(drive(ClientIdentity::load()));
  openAndSettle();
  EXPECT_EQ(ui::find::descendant(ui::find::byKey(key(keys::kDraxoModePill)), ui::find::text("Auto")).count(), 1u);
  EXPECT_TRUE(showsText("About this app")) << "no version: the plain subtitle";
  EXPECT_FALSE(shows(keys::kAboutPill)) << "no version: a chevron without a pill";
}

TEST_F(SettingsPageTlsTest, SignOutCancelledDoesNothingAndConfirmedSignsOutThroughTheBackend) {
  openAndSettle();
  tester->tap(ui::find::byKey(key(AccountInfoWidget::kLogoutKey)));
  tester->pumpAndSettle();
  ASSERT_TRUE(shows(keys::kLogoutCancel));
  tester->tap(ui::find::byKey(key(keys::kLogoutCancel)));
  driveUntil([&] { return !shows(keys::kLogoutCancel); });
  EXPECT_EQ(server->requestCount("POST", "/logout"), 0u);
  EXPECT_EQ(logouts, 0);
  EXPECT_TRUE(MyAPI::hasAccessToken());

  // Sign-out gets a cached list to remove here; without one, the later check for a null list could
  // pass with nothing done.
  saveCachedServices(2);
  tester->tap(ui::find::byKey(key(AccountInfoWidget::kLogoutKey)));
  tester->pumpAndSettle();
  tester->tap(ui::find::byKey(key(keys::kLogoutConfirm)));
  ASSERT_TRUE(driveUntil([&] { return logouts == 1; }));
  // The server's counts add up over the test. The cancelled attempt left this one at 0, so 1 means
  // the confirmed sign-out sent a single request.
  EXPECT_EQ(server->requestCount("POST", "/logout"), 1u);
  EXPECT_FALSE(MyAPI::hasAccessToken());
  EXPECT_EQ(ActiveServicesCacheService::instance().lastKnown(), nullptr) << "the device's service list goes";
  EXPECT_EQ(SettingsAccountInfoCache::instance().info(), nullptr);
  ASSERT_TRUE(isOpen()) << "the page stays open, signed out";
  EXPECT_TRUE(shows(keys::kLogin));
  // The route's result is still pending, so sign-out did not pop the page, unlike account
  // deletion, which closes it with true.
  EXPECT_FALSE(closed.isReady());
}

TEST_F(SettingsPageTlsTest, AFailedAccountInfoRequestShowsTheCachedCardWhileItRunsThenTheErrorCard) {
  openAndSettle();
  // The first visit filled the process-wide cache, which outlives the page removed next; the
  // cached card below depends on it.
  ASSERT_NE(SettingsAccountInfoCache::instance().info(), nullptr);
  tester->pumpWidget(ui::SizedBox::create({}));

  // The delay holds the failure back, so the checks right after opening run while the request is
  // still out.
  server->setFault("GET", "/account/info", {.delay = 400ms, .status = 500});
  // Not openAndSettle: that waits for the outcome, and by then the cached card has given way to
  // the error card.
  open();
  EXPECT_TRUE(showsText(server->settings().testAccountEmail)) << "the cached card while the request runs";
  EXPECT_FALSE(shows("settings-account-loading"));
  ASSERT_TRUE(driveUntil([&] { return page()._accountInfoOutcome.has_value(); }));
  EXPECT_TRUE(shows("settings-account-error"));
  EXPECT_FALSE(showsText(server->settings().testAccountEmail));
  EXPECT_TRUE(shows("settings-account-reload"));
  EXPECT_TRUE(shows("settings-account-login"));

  server->clearFaults();
  tester->tap(ui::find::byKey(key("settings-account-reload")));
  // Right after the tap the outcome may still be the old failure, so its presence alone would end
  // the wait too early; only a success shows that the reload has answered.
  ASSERT_TRUE(driveUntil([&] { return page()._accountInfoOutcome.has_value() && page()._accountInfoOutcome->isSuccess(); }));
  EXPECT_TRUE(showsText(server->settings().testAccountEmail));
  // The first visit, the failure and the reload make three. It is a lower bound because the gift
  // check can read the same path.
  EXPECT_GE(server->requestCount("GET", "/account/info"), 3u);
}

TEST_F(SettingsPageTlsTest, AnUnsupportedEmailChangeRemovesTheAction) {
  openAndSettle();
  // settled() does not cover this load. The counter shows that the page began one, and the
  // server's count that the request arrived.
  ASSERT_TRUE(driveUntil([&] { return page()._emailChangeLoads > 0 && server->requestCount("GET", "/account/email-change") > 0; }));
  EXPECT_FALSE(page()._emailChangeUnsupported);
  EXPECT_TRUE(shows(AccountInfoWidget::kEmailChangeKey));
  tester->pumpWidget(ui::SizedBox::create({}));

  // A 404 is taken as the backend not knowing the e-mail change at all, so the page hides the
  // action instead of showing an error.
  server->setFault("GET", "/account/email-change", {.status = 404});
  openAndSettle();
  ASSERT_TRUE(driveUntil([&] { return page()._emailChangeUnsupported; }));
  EXPECT_FALSE(shows(AccountInfoWidget::kEmailChangeKey));
  EXPECT_FALSE(page()._emailChange.has_value());
}

TEST_F(SettingsPageTlsTest, AnAccountSwitchStartsTheAccountSideOver) {
  openAndSettle();
  // Both flags are set by hand, so the resets checked below are visible whatever the backend
  // answered before.
  page()._canBuyGifts = true;
  page()._typoOfferReported = true;
  const int giftLoads = page()._giftAccessLoads;
  const std::size_t infoRequests = server->requestCount("GET", "/account/info");
  // The new tokens belong to another account, "1002". The checks that follow run without a frame
  // in between, so they hold only if the account listeners do their resets during this very call.
  MyAPI::_adoptTokens(app::testing::accessTokenOf("1002", std::chrono::hours(1)), "rt-2");
  EXPECT_FALSE(page()._canBuyGifts) << "the earlier account's gift answer does not carry over";
  EXPECT_FALSE(page()._typoOfferReported);
  // With the counter at n, the switch raises it to n + 1, which outdates the running check, and
  // the new check makes it n + 2.
  EXPECT_GE(page()._giftAccessLoads, giftLoads + 2) << "the running check is superseded and a new one starts";
  EXPECT_EQ(SettingsAccountInfoCache::instance().info(), nullptr) << "the earlier account's card is dropped";
  ASSERT_TRUE(driveUntil([&] { return page()._accountInfoOutcome.has_value(); }));
  // One read for the account card, one for the new gift check's checkout context.
  ASSERT_TRUE(driveUntil([&] { return server->requestCount("GET", "/account/info") >= infoRequests + 2; }));
  // The wait above ends at two or more; its settling frames give a surplus third request time to
  // arrive, and then this exact count fails.
  EXPECT_EQ(server->requestCount("GET", "/account/info"), infoRequests + 2);
}

TEST_F(SettingsPageTlsTest, DeletingTheAccountClosesThePageWithTrueAndBackingOutLeavesIt) {
  openAndSettle();
  // The deletion page loads with a spinner: frames, not a settled screen.
  auto frames = [&] {
    for (int i = 0; i < 10; ++i) tester->pump(100ms);
  };
  tester->tap(ui::find::byKey(key(keys::kDeleteAccount)));
  frames();
  ASSERT_EQ(ui::find::byType<DeleteAccountPage>().count(), 1u);
  // A pop without a value gives the settings page no result, which it takes as backing out.
  navigator().pop();
  frames();
  EXPECT_TRUE(isOpen()) << "backing out leaves the page as it was";
  EXPECT_FALSE(closed.isReady());

  tester->tap(ui::find::byKey(key(keys::kDeleteAccount)));
  frames();
  ASSERT_EQ(ui::find::byType<DeleteAccountPage>().count(), 1u);
  // The deletion itself is not run here. Popping with true gives the settings page the result of a
  // completed one, and the page then closes itself with true in turn.
  navigator().pop(std::any(true));
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(closed.value(), std::optional<bool>(true));
  EXPECT_EQ(SettingsAccountInfoCache::instance().info(), nullptr);
}

TEST_F(SettingsPageTlsTest, TheCommandLineSwitchFollowsTheControlServerAndStoresOnlyWhatItFollows) {
  openAndSettle();
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(false));

  tester->tap(ui::find::byKey(key(keys::kCliControlToggle)));
  // Comparing the optional with true is also false while it is empty, so the wait cannot end on an
  // unread switch.
  ASSERT_TRUE(driveUntil([&] { return page()._cliControlEnabled == true; }));
  // The whole list is compared, so this also shows that opening the page did not contact the
  // runner.
  EXPECT_EQ(runner->calls, std::vector<std::string>{"start"});
  EXPECT_TRUE(CliControlServer::instance().started());
  EXPECT_EQ(storedCliControl(), std::optional<bool>(true));
  EXPECT_FALSE(page()._errorText.has_value());

  tester->tap(ui::find::byKey(key(keys::kCliControlToggle)));
  ASSERT_TRUE(driveUntil([&] { return page()._cliControlEnabled == false; }));
  EXPECT_EQ(runner->calls.back(), "stop");
  EXPECT_FALSE(CliControlServer::instance().started());
  EXPECT_EQ(storedCliControl(), std::optional<bool>(false));

  // A pipe server that refuses to start: the switch stays off and nothing is stored.
  runner->startAnswer = false;
  tester->tap(ui::find::byKey(key(keys::kCliControlToggle)));
  // The wait is on the error text because the switch value is the same before and after a refused
  // start, false both times.
  ASSERT_TRUE(driveUntil([&] { return page()._errorText.has_value(); }));
  EXPECT_EQ(page()._errorText, std::optional<std::string>("The control socket could not be opened"));
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(false));
  EXPECT_TRUE(shows(keys::kErrorText));
  EXPECT_EQ(storedCliControl(), std::optional<bool>(false));
}

TEST_F(SettingsPageTlsTest, TheAdBlockSwitchStoresItsPreferenceAndReportsEachStoredChange) {
  auto preferences = std::make_shared<app::testing::ScriptedPreferencesStorage>();
  // The storage is replaced before the page opens, so its first read finds the preference unset.
  // The test keeps its own pointer in order to change how writes behave later.
  Preferences::setStorage(preferences);
  log::ScopedLogCapture logs;
  // This counts the captured log lines holding the event with the given value; a count, unlike a
  // yes or no, also exposes an event reported twice.
  const auto reported = [&](const std::string& value) {
    const std::string line = "setting_changed setting=adblock_dns value=" + value;
    std::size_t n = 0;
    for (const log::Line& l : logs.lines()) n += l.text.find(line) != std::string::npos ? 1 : 0;
    return n;
  };
  // The preference is read back through its service, independently of the value the page holds.
  const auto stored = [&]() -> std::optional<bool> {
    Future<bool> read = AdBlockDnsSettings::isEnabled();
    if (!drive(read)) return std::nullopt;
    return read.value();
  };
  openAndSettle();
  // This switch has its own load, which settled() does not wait for.
  ASSERT_TRUE(driveUntil([&] { return page()._adBlockDnsEnabled.has_value(); }));
  EXPECT_EQ(page()._adBlockDnsEnabled, std::optional<bool>(false)) << "unset reads as off";

  tester->tap(ui::find::byKey(key(keys::kAdBlockDnsToggle)));
  // The wait is on the report and not on the switch, which can show the new value before the store
  // has accepted it.
  ASSERT_TRUE(driveUntil([&] { return reported("true") > 0; }));
  EXPECT_EQ(page()._adBlockDnsEnabled, std::optional<bool>(true));
  EXPECT_EQ(stored(), std::optional<bool>(true));
  EXPECT_EQ(reported("true"), 1u) << "one event per toggle";
  EXPECT_FALSE(page()._errorText.has_value());

  // A store that refuses the write: the switch shows the old value again, nothing is reported.
  preferences->writes = app::testing::ScriptedPreferencesStorage::Writes::refuse;
  // The switch is on, so this tap asks for false. After the refusal the page is back at true and
  // no event with the value false exists.
  tester->tap(ui::find::byKey(key(keys::kAdBlockDnsToggle)));
  ASSERT_TRUE(driveUntil([&] { return page()._errorText.has_value(); }));
  EXPECT_EQ(page()._errorText, std::optional<std::string>("Something went wrong"));
  EXPECT_EQ(page()._adBlockDnsEnabled, std::optional<bool>(true));
  EXPECT_EQ(reported("false"), 0u);
}

TEST_F(SettingsPageTlsTest, TheStoredSwitchDecidesWhetherTheNextStartServesTheControlSocket) {
  openAndSettle();
  tester->tap(ui::find::byKey(key(keys::kCliControlToggle)));
  ASSERT_TRUE(driveUntil([&] { return page()._cliControlEnabled == true; }));

  // A new program start: a fresh control server on the same preferences.
  auto restartServes = [&] {
    // The restarted server gets its own channel pair, so its calls do not mix with those of the
    // fixture's runner. The locals are destroyed in reverse, the server before the messenger it
    // points to.
    auto [runnerSide, appSide] = channels::BinaryMessenger::linkedPair(tester->executor());
    RunnerControlEnd freshRunner(*runnerSide);
    CliControlServer fresh(CliControlServer::Config{.messenger = appSide.get()});
    // The start completes whether or not the switch is on; only started() tells the two apart.
    EXPECT_TRUE(drive(fresh.startIfEnabled()));
    const bool served = fresh.started();
    // The runner has calls exactly when the socket is served: with the switch off, the start must
    // not contact it at all.
    EXPECT_EQ(freshRunner.calls.empty(), !served);
    if (served) {
      EXPECT_TRUE(drive(fresh.stop()));
    }
    return served;
  };
  EXPECT_TRUE(restartServes());

  tester->tap(ui::find::byKey(key(keys::kCliControlToggle)));
  ASSERT_TRUE(driveUntil([&] { return page()._cliControlEnabled == false; }));
  EXPECT_FALSE(restartServes()) << "turned off, the socket stays absent after a restart";

  // The page opened again reads the switch as the server runs it.
  tester->pumpWidget(ui::SizedBox::create({}));
  // A new state reads the switch again, so the false below cannot be left over from the earlier
  // page.
  openAndSettle();
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(false));
}

TEST_F(SettingsPageTlsTest, TheHomeGearOpensThePageWhoseSignOutEmptiesTheHomeList) {
  VpnConnectionHistory::instance().reset();
  tester->pumpWidget(widget_testing::app(HomePage::create({}), pageTexts(), navigatorKey));
  ASSERT_TRUE(drive(VpnConnectionHistory::instance().load()));
  // The reference stays valid for the rest of the test because the settings page is pushed over
  // the home page and does not replace it.
  HomePageState& home = tester->state<HomePageState>(ui::find::byType<HomePage>());
  // The list must be filled first, or finding it empty after the sign-out would prove nothing.
  ASSERT_TRUE(driveUntil([&] { return !home._servicesList._services.empty(); })) << "the backend's services";

  // The button is found by its semantics label. The predicate sees widgets of every type, so the
  // cast gives null for most of them and is checked before the label is read.
  tester->tap(ui::find::byWidgetPredicate(
      [](const ui::Widget& w) {
        auto* node = dynamic_cast<const ui::Semantics*>(&w);
        return node && node->props.label == "settings";
      },
      "the settings button"));
  ASSERT_TRUE(driveUntil([&] { return settled(); }));
  EXPECT_EQ(navigator().history().back()->settings().name, SettingsPage::kRouteName);

  tester->tap(ui::find::byKey(key(AccountInfoWidget::kLogoutKey)));
  tester->pumpAndSettle();
  tester->tap(ui::find::byKey(key(keys::kLogoutConfirm)));
  // The home page supplies its own sign-out callback here, so `logouts` does not move and the
  // tokens are watched instead. The settling frames after the wait give that callback time to
  // finish before the list is checked.
  ASSERT_TRUE(driveUntil([&] { return !MyAPI::hasAccessToken(); }));
  EXPECT_TRUE(home._servicesList._services.empty());
  EXPECT_EQ(home._selectedService, nullptr);
  EXPECT_FALSE(home._servicesList._servicesLoading) << "the home's own sign-out callback ran last";
  EXPECT_TRUE(isOpen());
}

}  // namespace
}  // namespace korvel::app
