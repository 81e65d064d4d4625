#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/zel_workspace.h"
#include "app/main/theme/app_theme.h"
#include "app/main/root/my_app.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "app/utils/navigation/app_routes.h"
#include "app/utils/navigation/navigator_when_ready.h"
#include "app/utils/navigation/route_labels.h"
#include "app/pages/device_link/device_link_page.h"
#include "app/pages/outside_server_import/external_server_import_page.h"
#include "app/pages/gifts/gift_redeem_page.h"
#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;
namespace async = toolkit::async;
using Pending = std::optional<std::string>;

// One kind of pending link as its service keeps it: the stored value and the notifier.
struct FakeLinks {
  async::ValueNotifier<Pending> notifier;
  Pending stored;
  int reads = 0;
  bool failNextRead = false;

  PendingLinkSource source() {
    return {.notifier = &notifier,
            .announced = [this] { return notifier.value().has_value(); },
            .pending = [this]() -> async::Future<Pending> {
              ++reads;
              if (failNextRead) {
                failNextRead = false;
                return async::makeFailedFuture<Pending>(std::make_exception_ptr(async::StateError("store broken")));
              }
              return async::makeReadyFuture(stored);
            }};
  }
  // The link router's hand-over: stored, then announced.
  void arrive(std::string value) {
    stored = value;
    notifier.setValue(std::move(value));
  }
};

class MyAppTest : public ::testing::Test {
 protected:
  MyAppTest() {
    // The pages the links open ask the API: every request goes to a scripted transport on the
    // tester's clock, never to a name lookup.
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), api));
    s.gift = gifts.source();
    s.businessInvite = invites.source();
    s.deviceLink = deviceLinks.source();
    s.externalServer = imports.source();
    s.shareInvite = shares.source();
    s.clearExternalServer = [this] {
      calls.push_back("clear import");
      imports.stored.reset();
      imports.notifier.setValue(std::nullopt);
      return async::makeReadyFuture();
    };
    s.acceptSharePage = [](const std::string& token) {
      return ColoredBox::create({.key = ValueKey<std::string>::make("share " + token), .child = SizedBox::expand()});
    };
    s.freeTier = &freeTier;
    s.purchaseLink = &purchaseLink;
    s.takePurchaseLink = [this] {
      std::optional<PendingPurchaseLink> taken = purchaseLink.value();
      purchaseLink.setValue(std::nullopt);
      return taken;
    };
    s.openPurchaseEntry = [this](BuildContext&, const PurchaseEntry& entry, const std::string& source,
                                 const std::optional<std::string>& promo) {
      purchases.push_back(source + " " + std::string(toString(entry.tab)) + (promo ? " " + *promo : ""));
      purchaseOpen = std::make_shared<async::Completer<void>>();
      return purchaseOpen->future();
    };
    s.waitForRootNavigator = [this]() -> async::Future<NavigatorState*> {
      if (noNavigator) return async::makeReadyFuture<NavigatorState*>(nullptr);
      return navigatorWhenReady(zelNavigatorKey()).future();
    };
    s.rootNavigator = [this]() -> NavigatorState* {
      return noNavigator ? nullptr : zelNavigatorKey()->currentState<NavigatorState>();
    };
    s.traySupported = [] { return true; };
    s.showMainWindow = [this] {
      calls.push_back("show window");
      // As the tray does: the window comes back and the view is drawn again.
      if (tester.binding().lifecycleState() != AppLifecycleState::resumed) {
        tester.binding().handleAppLifecycleStateChanged(AppLifecycleState::resumed);
      }
    };
    s.initializeTray = [this](std::vector<std::string> arguments) {
      calls.push_back("tray initialize " + (arguments.empty() ? std::string() : arguments.front()));
      return async::makeReadyFuture();
    };
    s.launchArguments = {"--korvel-login"};
    s.refreshTokenOnce = [this] {
      refreshes.push_back(tester.now());
      return async::makeReadyFuture();
    };
    s.installAccountHooks = [this](MyAppServices::Step beforeSignOut, MyAppServices::Step afterSwitch,
                                   std::function<async::Future<Pending>()> token) {
      signOutHook = std::move(beforeSignOut);
      switchHook = std::move(afterSwitch);
      tokenHook = std::move(token);
    };
    s.unregisterPush = step("push unregister");
    s.registerPush = [this] {
      calls.push_back("push register");
      if (failPushRegister) return async::makeFailedFuture<void>(std::make_exception_ptr(async::StateError("no push")));
      return async::makeReadyFuture();
    };
    s.currentPushToken = [] { return std::nullopt; };
    s.checkLoginApproval = step("login approval check");
    s.recordDiagnostic = [this](const std::string& event, const json::Json& props) {
      calls.push_back(event + " " + props.dump());
    };
    s.applyCliControlPreference = step("cli preference");
    s.stopCliControlServer = [this] { calls.push_back("cli stop"); };
    s.clearHealthRaceBackoff = [this] { calls.push_back("race backoff clear"); };
    s.recordAppOpen = [this](bool cold) {
      calls.push_back(cold ? "cold open" : "warm open");
      return async::makeReadyFuture();
    };
    s.flushTrialAnalytics = step("analytics flush");
    s.resetApiBackoff = [this](std::string_view reason) { calls.push_back("backoff reset " + std::string(reason)); };
    s.refreshReminders = step("reminders refresh");
    s.expireSiteSelection = [this] { calls.push_back("site expire"); };
    s.refreshDomainConfig = step("domain config refresh");
    s.reportAppleAdsAttribution = step("ads report");
    s.reportGa4AppInstance = step("ga4 report");
    s.refreshInbox = step("inbox refresh");
  }

  ~MyAppTest() override {
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  MyAppServices::Step step(std::string name) {
    return [this, name] {
      calls.push_back(name);
      return async::makeReadyFuture();
    };
  }

  void show() {
    tester.pumpWidget(MyApp::create({.services = s}));
    tester.pumpAndSettle();
    calls.clear();
  }
  detail::MyAppState& state() { return tester.state<detail::MyAppState>(find::byType<MyApp>()); }
  NavigatorState& navigator() { return *zelNavigatorKey()->currentState<NavigatorState>(); }
  std::string topRoute() { return navigator().currentRoute()->settings().name; }
  void closeTop() {
    navigator().pop();
    tester.pumpAndSettle();
  }
  void lifecycle(AppLifecycleState state) {
    tester.binding().handleAppLifecycleStateChanged(state);
    tester.idle();
  }

  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(async::describe(e)); }};
  log::ScopedLogCapture logs;
  WidgetTester tester;
  async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(tester.executor());
  FakeLinks gifts, invites, deviceLinks, imports, shares;
  async::ValueNotifier<bool> freeTier{false};
  async::ValueNotifier<std::optional<PendingPurchaseLink>> purchaseLink;
  std::shared_ptr<async::Completer<void>> purchaseOpen;
  std::vector<std::string> purchases;
  std::vector<std::string> calls;
  std::vector<time::MonoTime> refreshes;
  MyAppServices::Step signOutHook, switchHook;
  std::function<async::Future<Pending>()> tokenHook;
  bool noNavigator = false;
  bool failPushRegister = false;
  MyAppServices s;
};

// ---- the root ----

TEST_F(MyAppTest, EveryScreenStandsUnderTheAppsThemeWithTheAppsTypeface) {
  s.home = [](BuildContext&) { return SizedBox::create({.key = ValueKey<std::string>::make("home")}); };
  show();
  Element& home = tester.element(find::byKey(ValueKey<std::string>::make("home")));
  EXPECT_TRUE(Theme::of(home) == appThemeData());
  EXPECT_EQ(Theme::of(home).scaffoldBackgroundColor, KorvelPalette::base);
  const TextStyle style = DefaultTextStyle::of(home).style;
  EXPECT_EQ(style.fontFamily, std::optional<std::string>(KorvelPalette::kFontFamily));
  EXPECT_EQ(style.fontFamilyFallback, std::optional<std::vector<std::string>>({kAppFontFallback}));
}

TEST_F(MyAppTest, ASnackBarAskedForFromAScreenIsShownOverIt) {
  s.home = [](BuildContext&) { return SizedBox::create({.key = ValueKey<std::string>::make("home")}); };
  show();
  Element& home = tester.element(find::byKey(ValueKey<std::string>::make("home")));
  SnackBarMessengerState* messenger = SnackBarMessenger::maybeOf(home);
  ASSERT_NE(messenger, nullptr) << "no messenger above the screens: every snack bar would be dropped";
  (void)messenger->showSnackBar({.content = Text::create({.data = "Service restored"})});
  tester.pumpAndSettle();
  EXPECT_EQ(find::text("Service restored").count(), 1u);
}

TEST_F(MyAppTest, AScreenOpensANamedDestinationOfTheApp) {
  AppRoutes::clear();
  s.home = [](BuildContext&) { return SizedBox::create({.key = ValueKey<std::string>::make("home")}); };
  show();
  AppRoutes::push(tester.element(find::byKey(ValueKey<std::string>::make("home"))), app_route::blockedSites).ignore();
  tester.pump();
  EXPECT_EQ(topRoute(), BlockedSitesPage::kRouteName);
  closeTop();
}

// ---- lifecycle ----

TEST_F(MyAppTest, ResumingAfterTheBackgroundRunsEveryRefreshInOrderAndRecordsAWarmOpen) {
  show();
  lifecycle(AppLifecycleState::paused);
  EXPECT_TRUE(state().inBackground());
  EXPECT_FALSE(state().tokenRefreshTimerActive());
  calls.clear();
  lifecycle(AppLifecycleState::resumed);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       R"(app_lifecycle {"state":"resumed"})", "cli preference", "race backoff clear", "warm open",
                       "analytics flush", "backoff reset resume", "reminders refresh", "push register", "site expire",
                       "domain config refresh", "ads report", "ga4 report", "inbox refresh", "login approval check"}));
  EXPECT_FALSE(state().inBackground());
  EXPECT_TRUE(state().tokenRefreshTimerActive());
}

TEST_F(MyAppTest, ResumingWithoutAStayInTheBackgroundRecordsNoWarmOpen) {
  show();
  lifecycle(AppLifecycleState::inactive);
  calls.clear();
  lifecycle(AppLifecycleState::resumed);
  for (const char* absent : {"warm open", "ads report", "ga4 report"}) {
    EXPECT_EQ(std::count(calls.begin(), calls.end(), absent), 0) << absent;
  }
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "inbox refresh"), 1);
}

TEST_F(MyAppTest, LifecycleStatesAreRecordedAndDetachingStopsTheControlServer) {
  show();
  struct Case {
    AppLifecycleState state;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{
           {AppLifecycleState::inactive, {R"(app_lifecycle {"state":"inactive"})", "cli preference"}},
           {AppLifecycleState::hidden, {R"(app_lifecycle {"state":"hidden"})", "cli preference"}},
           {AppLifecycleState::detached, {R"(app_lifecycle {"state":"detached"})", "cli preference", "cli stop"}},
       }) {
    calls.clear();
    lifecycle(c.state);
    EXPECT_EQ(calls, c.expected) << toString(c.state);
  }
}

TEST_F(MyAppTest, TheTokenIsRefreshedEvery840SecondsWhileInTheForeground) {
  const time::MonoTime start = tester.now();
  show();
  tester.executor().advance(840s * 2);
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(refreshes[0] - start, 840s);
  EXPECT_EQ(refreshes[1] - start, 1680s);
}

TEST_F(MyAppTest, TheBackgroundStopsTheRefreshAndAResumeRestartsIt840SecondsLater) {
  const time::MonoTime start = tester.now();
  show();
  tester.executor().advance(500s);
  lifecycle(AppLifecycleState::hidden);
  tester.executor().advance(3600s);
  EXPECT_TRUE(refreshes.empty());
  const time::MonoTime resumedAt = tester.now();
  lifecycle(AppLifecycleState::resumed);
  tester.executor().advance(840s);
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0] - resumedAt, 840s);
  EXPECT_EQ(resumedAt - start, 4100s);
}

TEST_F(MyAppTest, DeepLinksThroughTheNavigatorAreTakenAndIgnored) {
  show();
  EXPECT_TRUE(state().didPushRouteInformation());
  EXPECT_EQ(navigator().history().size(), 1u);
}

TEST_F(MyAppTest, TheApiClientGetsThePushHooks) {
  show();
  ASSERT_TRUE(signOutHook && switchHook && tokenHook);
  signOutHook().ignore();
  EXPECT_EQ(calls.back(), "push unregister");
  failPushRegister = true;
  async::Future<void> switched = switchHook();
  tester.idle();
  ASSERT_TRUE(switched.isReady());
  EXPECT_FALSE(switched.hasError()) << "a failed registration does not fail the switch";
  async::Future<Pending> token = tokenHook();
  ASSERT_TRUE(token.isReady());
  EXPECT_EQ(token.value(), std::nullopt);
}

TEST_F(MyAppTest, AfterTheFirstFrameTheTrayIsInitialisedWithTheLaunchArguments) {
  tester.pumpWidget(MyApp::create({.services = s}));
  tester.pumpAndSettle();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "tray initialize --korvel-login"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "login approval check"), 1);
}

// ---- pending links ----

TEST_F(MyAppTest, AGiftLinkWhileHiddenBringsTheWindowBackAndOpensTheRedeemPageOnce) {
  show();
  lifecycle(AppLifecycleState::hidden);
  calls.clear();
  gifts.arrive("GIFT-1");
  tester.pumpAndSettle();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "show window");
  EXPECT_FALSE(state().inBackground());
  EXPECT_EQ(topRoute(), RouteLabels::kGiftRoute);
  const auto& page = tester.widget<GiftRedeemPage>(find::byType<GiftRedeemPage>());
  EXPECT_EQ(page.props.code, "GIFT-1");
  EXPECT_TRUE(page.props.fromLink);

  gifts.arrive("GIFT-2");  // while the page is open: stays pending
  tester.pumpAndSettle();
  EXPECT_EQ(navigator().history().size(), 2u);

  closeTop();
  gifts.notifier.setValue(std::nullopt);
  gifts.arrive("GIFT-2");
  tester.pumpAndSettle();
  EXPECT_EQ(tester.widget<GiftRedeemPage>(find::byType<GiftRedeemPage>()).props.code, "GIFT-2");
}

TEST_F(MyAppTest, PendingValuesAtStartAreOpenedAtOnceOrAfterTheFirstFrame) {
  gifts.stored = "GIFT-START";
  deviceLinks.stored = "ABCD-EFGH";
  tester.pumpWidget(MyApp::create({.services = s}));
  tester.pumpAndSettle();
  std::vector<std::string> routes;
  for (const auto& route : navigator().history()) routes.push_back(route->settings().name);
  std::sort(routes.begin(), routes.end());
  EXPECT_EQ(routes, (std::vector<std::string>{"/", RouteLabels::kDeviceLinkRoute, RouteLabels::kGiftRoute}));
  EXPECT_EQ(tester.widget<DeviceLinkPage>(find::byType<DeviceLinkPage>()).props.code, "ABCD-EFGH");
}

TEST_F(MyAppTest, WithoutANavigatorTheValueStaysPendingForTheNextNotification) {
  show();
  noNavigator = true;
  deviceLinks.arrive("ABCD-EFGH");
  tester.pumpAndSettle();
  EXPECT_EQ(navigator().history().size(), 1u);
  noNavigator = false;
  deviceLinks.notifier.setValue(std::nullopt);
  deviceLinks.arrive("ABCD-EFGH");
  tester.pumpAndSettle();
  EXPECT_EQ(topRoute(), RouteLabels::kDeviceLinkRoute);
}

TEST_F(MyAppTest, AFailingOpenerClearsItsFlagAndPassesTheErrorOn) {
  show();
  gifts.failNextRead = true;
  gifts.arrive("GIFT-1");
  tester.pumpAndSettle();
  EXPECT_EQ(navigator().history().size(), 1u);
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_EQ(unhandled[0], "StateError: store broken");
  gifts.notifier.setValue(std::nullopt);
  gifts.arrive("GIFT-1");
  tester.pumpAndSettle();
  EXPECT_EQ(topRoute(), RouteLabels::kGiftRoute);
}

TEST_F(MyAppTest, AnImportPageClosedAfterANewerLinkKeepsTheNewerLinkPending) {
  show();
  imports.arrive("korvelvpn://import/one");
  tester.pumpAndSettle();
  EXPECT_EQ(topRoute(), RouteLabels::kExternalServerRoute);
  EXPECT_EQ(tester.widget<ExternalServerImportPage>(find::byType<ExternalServerImportPage>()).props.payload,
            "korvelvpn://import/one");
  imports.arrive("korvelvpn://import/two");
  calls.clear();
  closeTop();
  EXPECT_EQ(imports.stored, "korvelvpn://import/two");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear import"), 0);

  imports.notifier.setValue(std::nullopt);
  imports.arrive("korvelvpn://import/two");
  tester.pumpAndSettle();
  closeTop();
  EXPECT_EQ(imports.stored, std::nullopt) << "the link that was shown is cleared";
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear import"), 1);
}

TEST_F(MyAppTest, ACompanyInvitationOpensWithoutBringingTheWindowBack) {
  show();
  invites.arrive("invite-token");
  tester.pumpAndSettle();
  EXPECT_EQ(topRoute(), RouteLabels::kBusinessInviteRoute);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "show window"), 0);
}

TEST_F(MyAppTest, TwoPurchaseLinksInQuickSuccessionOpenOneAfterTheOther) {
  show();
  purchaseLink.setValue(PendingPurchaseLink{.entry = {}, .link = "https://site/buy?a", .source = "share_link"});
  tester.idle();
  ASSERT_EQ(purchases, (std::vector<std::string>{"share_link personal https://site/buy?a"}));
  purchaseLink.setValue(PendingPurchaseLink{.entry = {}, .link = "https://site/buy?b", .source = "push"});
  tester.idle();
  EXPECT_EQ(purchases.size(), 1u) << "the second waits for the first purchase entry";
  purchaseOpen->complete();
  tester.idle();
  EXPECT_EQ(purchases, (std::vector<std::string>{"share_link personal https://site/buy?a", "push personal https://site/buy?b"}));
  EXPECT_EQ(purchaseLink.value(), std::nullopt);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "show window"), 2);
}

TEST_F(MyAppTest, TheFreeTierFlagOpensThePurchaseEntryForTheFreeTabOnce) {
  show();
  freeTier.setValue(true);
  tester.idle();
  EXPECT_EQ(purchases, (std::vector<std::string>{"free_link free"}));
  EXPECT_FALSE(freeTier.value());
  freeTier.setValue(true);  // while the entry is open
  tester.idle();
  EXPECT_EQ(purchases.size(), 1u);
  purchaseOpen->complete();
  tester.idle();
  freeTier.setValue(false);
  freeTier.setValue(true);
  tester.idle();
  EXPECT_EQ(purchases.size(), 2u);
}

TEST_F(MyAppTest, ASharedInvitationBeforeTheFirstFrameOpensInTheFirstFrameStep) {
  shares.stored = "share-1";
  tester.pumpWidget(MyApp::create({.services = s}));
  tester.pumpAndSettle();
  EXPECT_EQ(topRoute(), RouteLabels::kShareRoute);
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("share share-1")).count(), 1u);
}

TEST_F(MyAppTest, ASharedInvitationWithoutANavigatorStaysPendingUntilTheNextNotification) {
  show();
  noNavigator = true;
  shares.arrive("share-2");
  tester.pumpAndSettle();
  EXPECT_EQ(navigator().history().size(), 1u);
  EXPECT_EQ(shares.stored, "share-2");
  noNavigator = false;
  shares.notifier.setValue(std::nullopt);
  shares.arrive("share-2");
  tester.pumpAndSettle();
  EXPECT_EQ(topRoute(), RouteLabels::kShareRoute);
}

TEST_F(MyAppTest, APurchaseLinkThatFindsNoNavigatorStaysPending) {
  show();
  noNavigator = true;
  purchaseLink.setValue(PendingPurchaseLink{.entry = {}, .link = "https://site/buy", .source = "push"});
  tester.idle();
  EXPECT_TRUE(purchases.empty());
  EXPECT_TRUE(purchaseLink.value().has_value());
  noNavigator = false;
  purchaseLink.setValue(std::nullopt);
  purchaseLink.setValue(PendingPurchaseLink{.entry = {}, .link = "https://site/buy", .source = "push"});
  tester.idle();
  EXPECT_EQ(purchases, (std::vector<std::string>{"push personal https://site/buy"}));
}

TEST_F(MyAppTest, OnceRemovedTheRootNoLongerListensOrRefreshes) {
  show();
  tester.pumpWidget(SizedBox::expand());
  calls.clear();
  gifts.arrive("GIFT-1");
  freeTier.setValue(true);
  lifecycle(AppLifecycleState::resumed);
  tester.executor().advance(840s * 3);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(refreshes.empty());
  EXPECT_TRUE(purchases.empty());
}

}  // namespace
}  // namespace korvel::app
