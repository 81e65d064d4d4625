// The free VPN page against the local backend's free tier over real TLS, with the runner's
// channels carrying the free Draxo tunnel: what it loads in each state of the free tier, the
// route it starts with, the connect through the free connection (saving, allocating, the
// tunnel), the release, the refusals and their actions, the one re-read of a configuration
// changed elsewhere, and the deletion.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/features/free_tier/cards/free_first_hour_offer_card.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/features/free_tier/cards/free_unavailable_panel.h"
#include "app/pages/free_tier/tests/tls/free_vpn_page_world.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/api/my_api.h"
#include "app/widgets/free/notifications_required/free_notifications_required_dialog.h"
#include "app/services/api_base/tests/tls/api_requests_in_flight.h"
#include "app/services/connection/my_vpn.h"
#include "app/widgets/korvel_app_bar.h"
#include "lib/log/capture.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace free_page_testing;
using Ids = std::vector<std::int64_t>;
namespace backend = korvel::testing::backend;

// The tests work at three levels: they tap widgets by key, read the page's own state through
// world().page(), and check what the backend and the fake tunnel recorded. These helpers cover the
// two recurring steps, reading the primary button and running one connect to its end.
class FreeVpnPageTlsTestCase : public FreeVpnPageTlsTest {
 protected:
  // The text of the primary button as shown (upper-cased by the button).
  bool primaryReads(const std::string& labelKey) {
    // A page without the button gives false here, so an expected label fails as a plain mismatch
    // instead of searching below a widget that is not there.
    const ui::Finder button = find::byKey(key(kFreePrimaryKey));
    if (button.count() == 0) return false;
    std::string wanted = world().tr(labelKey);
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values, which the bytes of non-ASCII text can be. The loop works byte by byte, so it may not
    // match how the button upper-cases such text; the second lookup therefore also accepts the
    // label as translated.
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return find::descendant(button, find::text(wanted)).count() > 0 ||
           find::descendant(button, find::text(world().tr(labelKey))).count() > 0;
  }
  // The presence check comes first, so a page without a problem gives false and the reason is not
  // read from an empty value.
  bool problemIs(const std::string& reason) { return world().page().problem && world().page().problem->reason == reason; }
  // Success and refusal both end the wait, so the caller has to check which of notice and problem
  // was set. Call it on a page that shows neither, since a leftover one could satisfy the
  // condition too early. A failed ASSERT_TRUE leaves this helper but not the calling test, which
  // carries on with its own checks.
  void connectAndWait() {
    world().tap(kFreePrimaryKey);
    ASSERT_TRUE(world().settle([&] { return !world().page().busy && (world().page().notice || world().page().problem); },
                               std::chrono::seconds(60)));
  }
};

// Fixes the starting point that other tests build on: a saved configuration with route {21},
// country DE and revision rev-1. The loaded route is kept next to the editable one, and while the
// two agree the page reports its settings as saved.
TEST_F(FreeVpnPageTlsTestCase, TheSavedConfigurationIsLoadedAndShown) {
  ASSERT_TRUE(world().openLoaded());
  FreeVpnPageState& page = world().page();
  EXPECT_EQ(page.routeCityIds, (Ids{21}));
  ASSERT_TRUE(page.domesticPolicy);
  EXPECT_EQ(page.domesticPolicy->countryCode, "DE");
  EXPECT_EQ(page.configRevision, "rev-1");
  EXPECT_EQ(page.loadedCityIds, (Ids{21}));
  EXPECT_TRUE(page.savedLoaded);
  EXPECT_TRUE(page._settingsSaved());
  EXPECT_EQ(page.locations.size(), 4u);
  EXPECT_TRUE(world().shows(kFreeDeleteKey));
  EXPECT_TRUE(primaryReads("free_action_connect"));
  EXPECT_TRUE(world().logs().containsFragment("free_page_view")) << "the page view is recorded";
  world().screenshot("free_vpn_form");
}

// Runs each state through a fresh page. Only the ready state has the form and its primary button;
// the others replace it with a panel, a retry action or the sign-in text.
TEST_F(FreeVpnPageTlsTestCase, EachStateOfTheFreeTierHasItsView) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Empty when the state has no key to look for; signed_out is recognised by its title text
    // instead.
    std::string shownKey;
    // Whether the primary button is expected. It is compared in both directions, so a button that
    // stays on a blocked page fails as well.
    bool form;
  };
  // An arrange step changes only what makes its state differ. The ready case changes nothing,
  // because capabilitiesWith() without an edit already describes a usable free tier.
  const std::vector<Case> cases = {
      {"ready", [] {}, kFreePrimaryKey, true},
      {"paused",
       [this] {
         freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) {
           d["available"] = false;
           d["blocked_reason"] = "free_paused";
         }));
       },
       FreeUnavailablePanel::kKey, false},
      {"period_expired",
       [this] {
         freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) {
           d["available"] = false;
           d["blocked_reason"] = "free_period_expired";
         }));
       },
       FreeUnavailablePanel::kKey, false},
      {"load_failed",
       [this] {
         server->setFault("GET", "/free-vpn/capabilities", {.status = 503});
       },
       freeProblemActionKey(FreeProblemAction::retry), false},
      {"signed_out", [] { MyAPI::accessToken.reset(); }, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults and capabilities live on the backend and would carry over from the previous case, so
    // both are reset before arrange. Arrange in turn runs before the new world opens its page, so
    // that the first load already meets the arranged state.
    server->clearFaults();
    freeVpn().setCapabilities(capabilitiesWith());
    c.arrange();
    FreeVpnPageWorld& w = useWorld({"en", 1});
    // Loaded here means that loading has ended, not that it succeeded: load_failed passes this
    // line as well and is told apart by loadError below.
    ASSERT_TRUE(w.openLoaded());
    if (!c.shownKey.empty()) {
      EXPECT_TRUE(w.shows(c.shownKey));
    }
    EXPECT_EQ(w.shows(kFreePrimaryKey), c.form) << "the bottom bar goes with the form";
    w.screenshot(std::string("free_vpn_state_") + c.name);
    // The access token is static state of MyAPI, not of the world. It is put back once the
    // signed-out view has been checked, otherwise whatever runs next in this process would start
    // signed out.
    if (std::string(c.name) == "signed_out") {
      EXPECT_TRUE(w.page().signedOut);
      EXPECT_TRUE(w.showsText(w.tr("free_sign_in_title")));
      MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s", std::string("rt-fixture-0001"));
    }
    if (std::string(c.name) == "load_failed") {
      ASSERT_TRUE(w.page().loadError);
      // The fault has to go before the tap, so that the retry gets a proper answer. The same page
      // must then recover in place, without being opened again.
      server->clearFaults();
      w.tap(freeProblemActionKey(FreeProblemAction::retry));
      ASSERT_TRUE(w.settle([&] { return !w.page().loading; }));
      EXPECT_FALSE(w.page().loadError);
      EXPECT_TRUE(w.shows(kFreePrimaryKey)) << "the retry loads the form";
    }
  }
}

// Follows the panel's two ways out, one per blocked reason. Each half sets the capabilities first
// and then opens its own world, because the page reads them while loading.
TEST_F(FreeVpnPageTlsTestCase, TheUnavailablePanelLeadsToThePaidPlans) {
  // A free period that ran out: its shared offer opens the shared order.
  freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) {
    d["available"] = false;
    d["blocked_reason"] = "free_period_expired";
  }));
  FreeVpnPageWorld& expired = useWorld({"en", 1});
  ASSERT_TRUE(expired.openLoaded());
  ASSERT_TRUE(expired.shows(FreeUnavailablePanel::kExpiredSharedKey));
  expired.tap(FreeUnavailablePanel::kExpiredSharedKey);
  // The predicate holds from the start, as there is no page state to wait for; the outcome is read
  // from the log.
  expired.settle([] { return true; });
  // The fragment stops after the tab, without a closing bracket, so further fields in the logged
  // entry do not matter.
  EXPECT_TRUE(expired.logs().containsFragment("open from free_page_unavailable_shared: PurchaseEntry(tab: shared"));

  // Paused: seeing the paid plans opens the location picker for a personal server.
  freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) {
    d["available"] = false;
    d["blocked_reason"] = "free_paused";
  }));
  FreeVpnPageWorld& paused = useWorld({"en", 1});
  ASSERT_TRUE(paused.openLoaded());
  ASSERT_TRUE(paused.shows(FreeUnavailablePanel::kSeePaidKey));
  paused.tap(FreeUnavailablePanel::kSeePaidKey);
  ASSERT_TRUE(paused.settle([] { return find::byType<ChangeLocationPage>().count() > 0; }));
  EXPECT_TRUE(paused.logs().containsFragment("free_upsell_click"));
}

// With nothing saved the page still fills in a route: {11, 21} is entry 11 followed by exit 21.
// savedLoaded stays false, and with no configuration to delete the delete button is absent.
TEST_F(FreeVpnPageTlsTestCase, WithoutASavedConfigurationTheRecommendedPairIsOffered) {
  freeVpn().setSavedConfiguration(std::nullopt);
  ASSERT_TRUE(world().openLoaded());
  FreeVpnPageState& page = world().page();
  EXPECT_FALSE(page.savedLoaded);
  ASSERT_TRUE(page.domesticPolicy);
  EXPECT_EQ(page.domesticPolicy->countryCode, "DE");
  EXPECT_EQ(page.routeCityIds, (Ids{11, 21})) << "the recommended entry at home, then the exit";
  EXPECT_EQ(page.entryCityId, 11);
  EXPECT_FALSE(world().shows(kFreeDeleteKey));
  EXPECT_TRUE(world().shows("free-entry-switch"));
  world().screenshot("free_vpn_pair");
  // Scrolls the entry switch into view, so the second picture shows the route section rather than
  // the top of the form again.
  world().ensureVisible(find::byKey(key("free-entry-switch")));
  world().screenshot("free_vpn_route");

  // Turning the entry off leaves the exit alone; on again brings the entry at home back.
  world().tap("free-entry-switch");
  EXPECT_EQ(world().page().routeCityIds, (Ids{21}));
  EXPECT_FALSE(world().shows("entry:0"));
  world().tap("free-entry-switch");
  EXPECT_EQ(world().page().routeCityIds, (Ids{11, 21}));
}

// Follows one connect through all its layers: the configuration is saved, a session is allocated,
// the tunnel connects once and MyVPN holds the session as its active service. The second half
// shows how the button chooses between connecting and releasing.
TEST_F(FreeVpnPageTlsTestCase, ConnectBringsTheFreeTunnelUpAndTheButtonEndsIt) {
  ASSERT_TRUE(world().openLoaded());
  connectAndWait();
  FreeVpnPageState& page = world().page();
  // Checked before the notice and fatal, so that a refused connect reports the page's own problem
  // text.
  ASSERT_FALSE(page.problem) << page.problemText.value_or("");
  EXPECT_EQ(page.notice, world().tr("free_connected_title"));
  const std::vector<backend::FreeSession> sessions = freeVpn().sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].cityIds, (Ids{21}));
  EXPECT_EQ(sessions[0].countryCode, "DE");
  // The active service id is the session id behind a "free:" prefix. With session id s1, for
  // instance, it would be "free:s1".
  EXPECT_EQ(MyVPN::state().activeServiceId, "free:" + sessions[0].id);
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u);
  // The configuration is written although the loaded one was not edited, and the revision check
  // below depends on that write.
  EXPECT_EQ(server->requestCount("PUT", "/free-vpn/config"), 1u);
  EXPECT_TRUE(world().logs().containsFragment("free_connect_attempt"));
  EXPECT_TRUE(world().logs().containsFragment("free_config_saved"));
  EXPECT_NE(page.configRevision, "rev-1") << "the page adopts the revision it saved";
  EXPECT_TRUE(primaryReads("free_action_disconnect"));
  world().screenshot("free_vpn_connected");

  // An edit makes the button connect again; undoing it brings the release back.
  world().page().update([&] { world().page().routeCityIds = {22}; });
  // The route was changed directly in the page's state, so a frame is pumped before the label is
  // read. The button compares values and does not remember that an edit happened: {22} differs
  // from the saved {21} and offers a connect, while {21} matches again and offers the release.
  world().tester().pump();
  EXPECT_TRUE(primaryReads("free_action_connect"));
  world().page().update([&] { world().page().routeCityIds = {21}; });
  world().tester().pump();
  // Fatal because the same key serves both actions. If the button still read connect, the next tap
  // would start a connect instead of the release.
  ASSERT_TRUE(primaryReads("free_action_disconnect"));

  world().tap(kFreePrimaryKey);
  // Waits for this particular notice. The one from the connect may still be set, and accepting any
  // notice could end the wait before the release has run.
  ASSERT_TRUE(world().settle([&] { return !world().page().busy && world().page().notice == world().tr("free_disconnected_ok"); },
                             std::chrono::seconds(60)));
  // A released session stays in the backend's list with its state changed, which is why it can
  // still be read at index 0.
  EXPECT_EQ(freeVpn().sessions()[0].state, "ended");
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_TRUE(primaryReads("free_action_connect"))
      << "active " << world().page()._freeActive() << " saved " << world().page()._settingsSaved() << " busy "
      << world().page().busy << " current " << world().page().current();
}

// One refused connect of a page without a saved configuration, with the fault on the
// session request: the problem, its text, whether the settings count as saved, and the card's
// actions.
struct Refusal {
  // Becomes part of the generated test name and of the screenshot name, so it must consist of
  // letters, digits and underscores.
  const char* name;
  backend::RouteFault fault;
  // The expected problem reason, which also yields the text key: "free_no_seats" is looked up as
  // "free_error_free_no_seats".
  std::string reason;
  bool savedAfter;
  // The two action lists need not cover every action; one that appears in neither is not checked.
  std::vector<FreeProblemAction> shown;
  std::vector<FreeProblemAction> hidden;
};

// WithParamInterface is added beside the existing fixture, so the parameterised test keeps that
// fixture's world, backend and runner.
class FreeVpnPageRefusalTlsTest : public FreeVpnPageTlsTestCase, public ::testing::WithParamInterface<Refusal> {};

// The fault sits on the session request alone, so the connect gets as far as asking for a session
// and fails there. No service may be active afterwards.
TEST_P(FreeVpnPageRefusalTlsTest, ShowsItsTextAndItsActions) {
  const Refusal& c = GetParam();
  freeVpn().setSavedConfiguration(std::nullopt);
  server->setFault("POST", "/free-vpn/session", c.fault);
  ASSERT_TRUE(world().openLoaded());
  // The starting value has to be false, otherwise savedAfter being true would not show that the
  // refusal changed it.
  ASSERT_FALSE(world().page().savedLoaded);
  world().tap(kFreePrimaryKey);
  // Waits for a problem and does not accept a notice. If the connect succeeds after all, the wait
  // runs out and the message prints the notice it ended with.
  ASSERT_TRUE(world().settle([&] { return !world().page().busy && world().page().problem; }, std::chrono::seconds(60)))
      << "notice " << world().page().notice.value_or("-");
  EXPECT_EQ(world().page().problem->reason, c.reason);
  EXPECT_EQ(world().page().problemText, world().tr("free_error_" + c.reason));
  EXPECT_TRUE(world().showsText(world().tr("free_error_" + c.reason)));
  EXPECT_EQ(world().page().savedLoaded, c.savedAfter) << "only a judged refusal counts as saved";
  for (FreeProblemAction action : c.shown) EXPECT_TRUE(world().shows(freeProblemActionKey(action)));
  for (FreeProblemAction action : c.hidden) EXPECT_FALSE(world().shows(freeProblemActionKey(action)));
  EXPECT_TRUE(world().logs().containsFragment("free_connect_failed"));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  world().screenshot(std::string("free_vpn_problem_") + c.name);
}

// In the first case the server answers 409 with a code, which becomes the reason; the settings
// count as saved and the shared plan is offered instead of a retry. In the second the connection
// drops without an answer, so the reason is free_network, the settings do not count as saved and a
// retry is offered.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FreeVpnPageRefusalTlsTest,
    ::testing::Values(Refusal{"no_seats", {.status = 409, .refusalCode = "free_no_seats"}, "free_no_seats", true,
                              {FreeProblemAction::shared}, {FreeProblemAction::takeover, FreeProblemAction::retry}},
                      Refusal{"network", {.dropConnection = true}, "free_network", false, {FreeProblemAction::retry},
                              {FreeProblemAction::takeover}}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The other device holds its session before the page connects, so the first tap ends in a problem.
// Taking over is a separate, explicit step from the problem card, and a plain retry is not offered
// next to it.
TEST_F(FreeVpnPageTlsTestCase, ASessionOnAnotherDeviceIsTakenOver) {
  freeVpn().startSessionOnAnotherDevice({21}, "DE");
  ASSERT_TRUE(world().openLoaded());
  world().tap(kFreePrimaryKey);
  ASSERT_TRUE(world().settle([&] { return !world().page().busy && world().page().problem; }, std::chrono::seconds(60)));
  ASSERT_EQ(world().page().problem->reason, "free_session_other_device");
  EXPECT_TRUE(world().shows(freeProblemActionKey(FreeProblemAction::takeover)));
  EXPECT_FALSE(world().shows(freeProblemActionKey(FreeProblemAction::retry)));
  world().screenshot("free_vpn_problem_other_device");
  world().tap(freeProblemActionKey(FreeProblemAction::takeover));
  ASSERT_TRUE(world().settle([&] { return !world().page().busy && (world().page().notice || world().page().problem); },
                             std::chrono::seconds(60)));
  EXPECT_EQ(world().page().notice, world().tr("free_connected_title")) << world().page().problemText.value_or("");
  EXPECT_TRUE(world().logs().containsFragment("free_takeover_click"));
}

TEST_F(FreeVpnPageTlsTestCase, InvalidSettingsAreRefusedWithoutARequest) {
  ASSERT_TRUE(world().openLoaded());
  // Counted before the tap, so the later comparison covers just the requests the tap causes.
  const std::size_t puts = server->requestCount("PUT", "/free-vpn/config");
  // The loaded route is the single city 21, and a domain list does not go with a single route. The
  // text is set on the controller directly, without typing into the field.
  world().page().update([&] { world().page().domainsController->setText("bank.de"); });
  world().tap(kFreePrimaryKey);
  world().settle([] { return true; });
  ASSERT_TRUE(problemIs("free_validation")) << "domains with a single route";
  // This text has its own key, unlike the refusals above, whose text key is built from the reason.
  EXPECT_EQ(world().page().problemText, world().tr("free_split_invalid"));
  EXPECT_EQ(server->requestCount("PUT", "/free-vpn/config"), puts);
  EXPECT_EQ(server->requestCount("POST", "/free-vpn/session"), 0u);
}

// The order matters: the page loads rev-1 first and the backend moves to rev-9 afterwards,
// otherwise there would be no conflict. The first save is refused for its old revision, the page
// reads the configuration again and the second save goes through. Route and country are the same
// in both versions, so the connect can go on without asking the user.
TEST_F(FreeVpnPageTlsTestCase, AConfigurationChangedElsewhereIsReadOnceAndConnected) {
  ASSERT_TRUE(world().openLoaded());
  // Another device saved the same route under a newer revision.
  freeVpn().setSavedConfiguration(json::parse(
      R"({"city_ids":[21],"domestic_country_code":"DE","split_rules":[],"config_revision":"rev-9"})").value());
  connectAndWait();
  EXPECT_EQ(world().page().notice, world().tr("free_connected_title")) << world().page().problemText.value_or("");
  EXPECT_EQ(server->requestCount("PUT", "/free-vpn/config"), 2u) << "refused once, saved on the re-read revision";
  EXPECT_EQ(freeVpn().sessions().size(), 1u);
  EXPECT_FALSE(world().page().followingServer);
}

// Deletion takes two taps: the page's button opens a dialog, and the dialog's own button confirms.
// The page then closes itself and hands its result to whoever opened it.
TEST_F(FreeVpnPageTlsTestCase, DeletingTheConfigurationClosesThePageWithTrue) {
  ASSERT_TRUE(world().openLoaded());
  world().tap(kFreeDeleteKey);
  // Gives the dialog time to appear before its button is looked up.
  world().advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(world().shows("free-vpn-delete-confirm"));
  world().screenshot("free_vpn_delete_dialog");
  world().tap("free-vpn-delete-confirm");
  // The result may be read only once closed is ready, so this wait is fatal and comes before
  // value().
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }, std::chrono::seconds(60)));
  EXPECT_EQ(ui::routeResultAs<bool>(world().closed.value()), true);
  EXPECT_FALSE(freeVpn().savedConfiguration());
  EXPECT_TRUE(world().logs().containsFragment("free_deleted"));
}

TEST_F(FreeVpnPageTlsTestCase, AnotherAccountsLateReplyChangesNothing) {
  // Delays a single reply by 300 ms, which opens a gap between request and answer for the account
  // change.
  server->setFault("GET", "/free-vpn/capabilities", {.delay = std::chrono::milliseconds(300), .times = 1});
  // Uses open() rather than openLoaded(), because the test has to act while the load is still
  // running.
  world().open({.placement = "free_page"});
  ASSERT_TRUE(world().isOpen());
  // The request must have reached the server before the account changes, so that it belongs to the
  // first account and its reply arrives under the second.
  ASSERT_TRUE(world().settle([&] { return server->requestCount("GET", "/free-vpn/capabilities") > 0; }));
  // The account changes while the capabilities are on their way.
  MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIyMDAyIn0.s", std::string("rt-other"));
  // The checks below are all about things that did not happen. Without waiting for the late reply
  // to come in they would pass simply because it had not arrived yet.
  ASSERT_TRUE(world().settle([] { return app::testing::apiRequestsInFlight() == 0; }));
  EXPECT_FALSE(world().page().capabilities);
  EXPECT_TRUE(world().page().locations.empty());
  EXPECT_FALSE(world().page().current());
  EXPECT_FALSE(world().shows(kFreePrimaryKey));
}

// Repeats the form in a right-to-left language and at the wide size, and measures the title's
// position in each combination.
TEST_F(FreeVpnPageTlsTestCase, APageInArabicAndWide) {
  for (const auto& [look, size, name] : std::vector<std::tuple<screen_testing::ScreenLook, ui::Size, std::string>>{
           {{"ar", 1}, kNarrow, "free_vpn_form"}, {{"en", 1}, kWide, "free_vpn_form"}, {{"ar", 1}, kWide, "free_vpn_form"}}) {
    // Without a saved configuration the page offers the recommended pair, and with it the entry
    // switch that is scrolled to below.
    freeVpn().setSavedConfiguration(std::nullopt);
    FreeVpnPageWorld& w = useWorld(look, size);
    ASSERT_TRUE(w.openLoaded());
    EXPECT_TRUE(w.shows(kFreePrimaryKey));
    // The page's title stands in the middle of the top bar, as on every other page.
    const ui::Rect title = w.tester().getRect(find::descendant(find::byType<KorvelAppBar>(), find::text("FREE")));
    const ui::Rect bar = w.tester().getRect(find::byType<KorvelAppBar>());
    // Compares the two centres with a tolerance of 1: in a bar from 0 to 400 the title's centre
    // must lie between 199 and 201. The title is the literal "FREE" in both languages.
    EXPECT_NEAR(title.center().dx, bar.center().dx, 1) << look.name() << " bar " << bar.left << ".." << bar.right;
    w.screenshot(name);
    w.ensureVisible(find::byKey(key("free-entry-switch")));
    w.screenshot("free_vpn_route");
  }
  // Set after the loop, because an expired period replaces the form that the loop checks.
  freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) {
    d["available"] = false;
    d["blocked_reason"] = "free_period_expired";
  }));
  FreeVpnPageWorld& w = useWorld({"ar", 1});
  ASSERT_TRUE(w.openLoaded());
  w.screenshot("free_vpn_state_period_expired");
}

TEST_F(FreeVpnPageTlsTestCase, TheFirstHourOfferCountsDownAndStopsWithThePage) {
  // Taken from the test executor's clock, not from the system. The offer ends 50 minutes after
  // that time, so it is still running when the page opens, whatever the real time is.
  const time::WallTime now = world().tester().executor().clock().wallNow();
  freeVpn().setCapabilities(capabilitiesWith([&](json::Json& d) {
    d["limits"]["first_hour_offer_until"] = time::formatIso8601(now + std::chrono::minutes(50));
    d["limits"]["first_hour_promo_code"] = "HOUR30";
    d["limits"]["first_hour_discount_pct"] = 30;
  }));
  // The baseline is taken before the page opens, so that timers belonging to the world itself are
  // not held against the page.
  const std::size_t before = world().tester().executor().pendingTimers();
  ASSERT_TRUE(world().openLoaded());
  ASSERT_TRUE(world().shows(FreeFirstHourOfferCard::kKey));
  world().screenshot("free_vpn_first_hour");
  EXPECT_GT(world().tester().executor().pendingTimers(), before) << "the countdown ticks while the page is open";

  // Time is advanced in two steps: the first lets the closing page leave the screen, the second
  // gives a countdown that was still running the chance to tick again before the timers are
  // counted.
  world().navigator().pop();
  world().advance(std::chrono::seconds(2));
  ASSERT_TRUE(world().settle([&] { return !world().isOpen(); }));
  world().advance(std::chrono::seconds(2));
  // The page's events armed the analytics queue's own periodic delivery, which outlives any
  // page; only the page's timers are counted.
  AnalyticsQueueWriter::cancelPeriodicFlush();
  EXPECT_EQ(world().tester().executor().pendingTimers(), before) << "a closed page leaves no timer running";
}

// No discount percentage is set here, so the offer and its code must work without one.
TEST_F(FreeVpnPageTlsTestCase, TheFirstHourOfferOpensThePersonalOrderWithItsCode) {
  const time::WallTime now = world().tester().executor().clock().wallNow();
  freeVpn().setCapabilities(capabilitiesWith([&](json::Json& d) {
    d["limits"]["first_hour_offer_until"] = time::formatIso8601(now + std::chrono::minutes(50));
    d["limits"]["first_hour_promo_code"] = "HOUR30";
  }));
  ASSERT_TRUE(world().openLoaded());
  world().tap(FreeFirstHourOfferCard::kPersonalKey);
  EXPECT_TRUE(world().logs().containsFragment("open from free_page_first_hour_personal: PurchaseEntry(tab: personal"));
  // The code is looked for as a fragment of its own, so its place in the logged entry is not
  // fixed.
  EXPECT_TRUE(world().logs().containsFragment("HOUR30"));
}

// Declining and accepting are tried on the same page, in that order, so the second half starts
// from the problem the first one left.
TEST_F(FreeVpnPageTlsTestCase, RequiredNotificationsAreAskedForBeforeTheConnect) {
  freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) { d["notifications_required"] = true; }));
  ASSERT_TRUE(world().openLoaded());
  world().tap(kFreePrimaryKey);
  ASSERT_TRUE(world().settle([&] { return world().shows(FreeNotificationsRequiredDialog::kKey); }));
  world().screenshot("free_vpn_notifications_dialog");
  // Closed without turning them on: no connect, the requirement is the problem.
  world().tap(FreeNotificationsRequiredDialog::kCloseKey);
  ASSERT_TRUE(world().settle([&] { return world().page().problem.has_value(); }));
  EXPECT_EQ(world().page().problem->reason, "free_notifications_required");
  // The requirement is settled before anything is allocated, so declining must leave the backend
  // without a session request.
  EXPECT_EQ(server->requestCount("POST", "/free-vpn/session"), 0u);
  ASSERT_TRUE(world().shows(freeProblemActionKey(FreeProblemAction::notifications)));

  // Turning them on from the problem card connects; the page does not ask again.
  world().tap(freeProblemActionKey(FreeProblemAction::notifications));
  ASSERT_TRUE(world().settle([&] { return world().shows(FreeNotificationsRequiredDialog::kEnableKey); }));
  world().tap(FreeNotificationsRequiredDialog::kEnableKey);
  // Waits for the notice alone. The problem from the declined dialog may still be set, and
  // accepting it could end the wait too early.
  ASSERT_TRUE(world().settle([&] { return !world().page().busy && world().page().notice.has_value(); },
                             std::chrono::seconds(60)))
      << world().page().problemText.value_or("");
  EXPECT_TRUE(world().page().notificationsConfirmed);
  EXPECT_EQ(freeVpn().sessions().size(), 1u);
}

// Both flags are set at once to show which one wins: free_unlocked_by_paid overrides
// notifications_required, and the connect goes straight through without the dialog.
TEST_F(FreeVpnPageTlsTestCase, AFreeTierUnlockedByAPurchaseSkipsTheNotificationsCheck) {
  freeVpn().setCapabilities(capabilitiesWith([](json::Json& d) {
    d["notifications_required"] = true;
    d["limits"]["free_unlocked_by_paid"] = true;
  }));
  ASSERT_TRUE(world().openLoaded());
  world().tap(kFreePrimaryKey);
  ASSERT_TRUE(world().settle([&] { return !world().page().busy && (world().page().notice || world().page().problem); },
                             std::chrono::seconds(60)));
  EXPECT_FALSE(world().shows(FreeNotificationsRequiredDialog::kKey));
  EXPECT_EQ(world().page().notice, world().tr("free_connected_title")) << world().page().problemText.value_or("");
}

}  // namespace
}  // namespace korvel::app
