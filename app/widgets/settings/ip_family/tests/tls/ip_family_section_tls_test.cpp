// The IP family section against the local backend over real TLS, with the fake runner
// channels carrying a running WireGuard tunnel of the service: the load and its retries
// (6 s times the retry number, at most five, again after a return to the foreground), a change
// confirmed over the server's polls and the reconnect of the running tunnel (at once when
// IPv6 goes off, after the confirmation otherwise), the confirmation's time-out after 60 reads
// and a server that stops applying without IPv6, the local refusal, a shared service's section
// and what the report callback hears. The backend answers in real time while the section's
// timers run on the tester's virtual clock. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/api_requests_in_flight.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/protocols/windows/engine_methods.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/settings/ip_family/ip_family_section.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/server_settings_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::ServerSettingsRoutes;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using T = VPNProtocolType;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Each test uses a service of its own: the section remembers what it learned per service for
// the whole process.
class IpFamilySectionTlsTest : public testing::ControllerTlsTest {
 protected:
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      // Requests still out answer to the screen's loop: they end before it goes.
      if (active) MyAPI::_http().close(true);
      screen->tester().idle();
    }
    if (active) server->clearFaults();
    screen.reset();
    ControllerTlsTest::TearDown();
  }

  std::string route(const std::string& id) const { return "/services/" + id + "/ip-family"; }
  std::size_t reads(const std::string& id) const { return server->requestCount("GET", route(id)); }
  std::size_t writes(const std::string& id) const { return server->requestCount("PUT", route(id)); }
  ServerSettingsRoutes& routes() { return server->serviceApi().module<ServerSettingsRoutes>(); }

  // A service of the account with this id (a copy of the WireGuard fixture service).
  void addService(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    json::Json copy = *state.service(lock, "1003");
    copy["id"] = id;
    state.services(lock).push_back(std::move(copy));
  }

  void open(IpFamilySectionProps props, const ScreenLook& look = {"en", 1}) {
    if (!props.onChanged) props.onChanged = [this](const IpFamilyPreference& p) { reports.push_back(p); };
    // The production read, counted: a failed read may be repeated once by the call itself.
    props.read = [this](GetIpFamilyArgs args) {
      ++readCalls;
      return getIpFamily(std::move(args));
    };
    closeScreen();
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 440});
    screen->show(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(16), .child = ui::Column::create({.children = {IpFamilySection::create(props)}})}));
  }

  // One screen at a time (each holds an executor scope over what was current before it):
  // the section goes, and what it still had out answers before the screen's loop goes.
  void closeScreen() {
    if (!screen) return;
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    settle([] { return networkIdle(); });
    screen->tester().idle();
    screen.reset();
  }

  // Frames only, virtual time standing still, until done (the network answers in real time).
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return pumpUntil(done, limit, [this] {
      screen->tester().pump();
      screen->tester().idle();
    });
  }
  // No request of the API client is out.
  static bool networkIdle() { return testing::apiRequestsInFlight() == 0; }
  // Moves virtual time by `step` whenever no request is out (the section waits on a timer),
  // frames only while the network answers, until done.
  bool advanceUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 500ms,
                    std::chrono::milliseconds limit = 60s) {
    return pumpUntil(done, limit, [this, step] {
      screen->tester().idle();
      screen->tester().pump(networkIdle() ? step : std::chrono::milliseconds(0));
    });
  }
  // Lets the network answer what is in flight without moving virtual time.
  void quiet() {
    pumpUntil([] { return false; }, 150ms, [this] {
      screen->tester().pump();
      screen->tester().idle();
    });
  }

  bool shows(const std::string& k) { return find::byKey(key(k)).exists(); }
  // What the backend received, for a failure's message.
  std::string seen() {
    std::string text;
    for (const auto& r : server->requests()) {
      if (r.route != "/health") text += r.method + " " + r.route + "\n";
    }
    text += "applying " + std::to_string(shows(IpFamilySection::kApplyingKey)) + " applied " +
            std::to_string(shows(IpFamilySection::kAppliedKey)) + " error '" + errorText() + "' disconnects " +
            std::to_string(disconnects()) + " connects " + std::to_string(connects()) + "\n";
    for (const std::string& line : screen->logs().formatted()) {
      if (line.find("econnect") != std::string::npos || line.find("Services") != std::string::npos) text += line + "\n";
    }
    return text;
  }
  const ui::Switch& switchOf(const std::string& tile) {
    return screen->tester().widget<ui::Switch>(find::descendant(find::byKey(key(tile)), find::byType<ui::Switch>()));
  }
  void flip(const std::string& tile) {
    screen->tester().tap(find::descendant(find::byKey(key(tile)), find::byType<ui::Switch>()));
    screen->tester().pump();
  }
  std::string errorText() {
    if (!shows(IpFamilySection::kErrorKey)) return "";
    return screen->tester().widget<BodySimpleText>(find::byKey(key(IpFamilySection::kErrorKey))).props.text;
  }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  bool loaded() { return !shows(IpFamilySection::kLoadingKey) && shows(IpFamilySection::kIpv6TileKey); }

  // The service's tunnel runs; the runner's records start afresh.
  void running(const std::string& id) {
    ActiveServicePtr service = serviceOf(id);
    ASSERT_TRUE(service);
    ASSERT_TRUE(wait(MyVPN::connectService(service, T::wireguard, std::nullopt, true)));
    runner.vpn.clearCalls();
  }
  std::size_t disconnects() { return runner.vpn.callCount("wireguardDisconnect"); }
  std::size_t connects() { return runner.vpn.callCount(std::string(engineMethodsFor(T::wireguard)->connect)); }

  std::unique_ptr<AppScreen> screen;
  std::vector<IpFamilyPreference> reports;
  int readCalls = 0;
};

TEST_F(IpFamilySectionTlsTest, AFailedLoadIsRetriedAfterSixThenTwelveSecondsWithTheSwitchesLockedMeanwhile) {
  const std::string id = "svc-ipf-retry";
  addService(id);
  server->setFault("GET", route(id), RouteFault{.status = 422, .refusalCode = "ip_family_unavailable"});
  open({.serviceId = id, .initialIpv6 = true});
  ASSERT_TRUE(settle([&] { return readCalls == 1 && networkIdle() && loaded(); })) << seen();
  // What one failed load asks of the backend (the call repeats a failed read once).
  const std::size_t perFailedLoad = reads(id);
  // Nothing known: the placeholder, IPv6 shown from the initial flag, both switches locked.
  EXPECT_TRUE(switchOf(IpFamilySection::kIpv6TileKey).props.value);
  EXPECT_FALSE(switchOf(IpFamilySection::kIpv6TileKey).props.onChanged);
  EXPECT_FALSE(switchOf(IpFamilySection::kIpv4TileKey).props.onChanged);
  EXPECT_TRUE(reports.empty());

  screen->tester().pump(5900ms);
  quiet();
  EXPECT_EQ(readCalls, 1) << "no retry before 6 s";
  screen->tester().pump(100ms);
  ASSERT_TRUE(settle([&] { return readCalls == 2 && reads(id) == 2 * perFailedLoad && networkIdle(); }));
  quiet();
  // The backend is back for the third load.
  server->clearFaults();
  screen->tester().pump(11900ms);
  quiet();
  EXPECT_EQ(readCalls, 2) << "the second retry waits 12 s";
  screen->tester().pump(100ms);
  ASSERT_TRUE(settle([&] { return readCalls == 3 && !reports.empty(); }));

  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].ipv6Enabled) << "the server's value replaces the initial flag";
  EXPECT_FALSE(switchOf(IpFamilySection::kIpv6TileKey).props.value);
  EXPECT_TRUE(switchOf(IpFamilySection::kIpv6TileKey).props.onChanged) << "IPv6 can be offered";
  EXPECT_FALSE(switchOf(IpFamilySection::kIpv4TileKey).props.onChanged) << "IPv4 may not be switched off here";
  EXPECT_TRUE(find::text(tr("ip_family_ipv4_required_hint")).exists());
  EXPECT_EQ(IpFamilySection::lastKnown(id), reports[0]);
  screen->tester().pump(120s);
  quiet();
  EXPECT_EQ(readCalls, 3) << "a success starts no further load";
}

TEST_F(IpFamilySectionTlsTest, AfterFiveRetriesNoneFollowsUntilTheAppReturnsToTheForeground) {
  const std::string id = "svc-ipf-giveup";
  addService(id);
  server->setFault("GET", route(id), RouteFault{.status = 422, .refusalCode = "ip_family_unavailable"});
  open({.serviceId = id});
  ASSERT_TRUE(settle([&] { return readCalls == 1 && networkIdle() && loaded(); }));
  // 6 + 12 + 18 + 24 + 30 s.
  const time::MonoTime started = screen->tester().now();
  ASSERT_TRUE(advanceUntil([&] { return readCalls == 6 && networkIdle(); }, 1000ms));
  EXPECT_GE(screen->tester().now() - started, 90s);
  screen->tester().pump(10min);
  quiet();
  EXPECT_EQ(readCalls, 6) << "a sixth failure starts no retry";

  server->clearFaults();
  screen->tester().binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::hidden);
  screen->tester().binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::resumed);
  ASSERT_TRUE(settle([&] { return readCalls == 7 && !reports.empty(); }));
  EXPECT_TRUE(switchOf(IpFamilySection::kIpv6TileKey).props.onChanged);
}

struct ChangeCase {
  std::string name;
  bool ipv6Before;
  // The running tunnel is rebuilt before the server confirmed.
  bool reconnectsAtOnce;
};

// One service whose tunnel runs throughout: IPv6 goes on, then off again.
TEST_F(IpFamilySectionTlsTest, AConfirmedChangeReachesTheServerShowsAppliedAndReconnectsTheRunningTunnel) {
  const std::string id = "1003";
  running(id);
  const ChangeCase cases[] = {
      {"IPv6 on: the tunnel follows once the server applied it", false, false},
      {"IPv6 off: the tunnel drops its IPv6 at once", true, true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool ipv6After = !c.ipv6Before;
    runner.vpn.clearCalls();
    reports.clear();
    const std::size_t readsBefore = reads(id);
    open({.serviceId = id});
    ASSERT_TRUE(settle([&] { return reports.size() == 1; }));
    EXPECT_EQ(switchOf(IpFamilySection::kIpv6TileKey).props.value, c.ipv6Before);

    flip(IpFamilySection::kIpv6TileKey);
    ASSERT_TRUE(settle([&] { return shows(IpFamilySection::kApplyingKey); }));
    EXPECT_EQ(writes(id), ipv6After ? 1u : 2u);
    EXPECT_EQ(screen->tester().widget<ui::Text>(find::byKey(key(IpFamilySection::kApplyingKey))).props.data,
              tr(ipv6After ? "ip_family_applying_on" : "ip_family_applying_off", {{"family", "IPv6"}}));
    // Pending: both switches locked, showing what the server said last.
    EXPECT_EQ(switchOf(IpFamilySection::kIpv6TileKey).props.value, c.ipv6Before);
    EXPECT_FALSE(switchOf(IpFamilySection::kIpv6TileKey).props.onChanged);

    bool applied = false;
    bool reconnectedBeforeApplied = false;
    ASSERT_TRUE(advanceUntil(
        [&] {
          if (disconnects() > 0 && !applied) reconnectedBeforeApplied = true;
          applied = applied || shows(IpFamilySection::kAppliedKey);
          return applied && disconnects() >= 1 && connects() >= 1;
        },
        100ms)) << seen();
    EXPECT_EQ(reconnectedBeforeApplied, c.reconnectsAtOnce);
    ASSERT_TRUE(advanceUntil([&] { return MyVPN::state().activeServiceId == id; }, 100ms)) << "the tunnel is back";
    screen->tester().pump(10s);
    quiet();
    EXPECT_EQ(disconnects(), 1u) << "one reconnect in all";
    EXPECT_EQ(connects(), 1u);

    EXPECT_EQ(screen->tester().widget<ui::Text>(find::byKey(key(IpFamilySection::kAppliedKey))).props.data,
              tr(ipv6After ? "ip_family_applied_on" : "ip_family_applied_off", {{"family", "IPv6"}}));
    EXPECT_EQ(switchOf(IpFamilySection::kIpv6TileKey).props.value, ipv6After);
    EXPECT_TRUE(switchOf(IpFamilySection::kIpv6TileKey).props.onChanged);
    EXPECT_EQ(reads(id), readsBefore + 4) << "the load and three confirmation reads";
    ASSERT_EQ(reports.size(), 2u) << "the load and the confirmation";
    EXPECT_EQ(reports[1].ipv6Enabled, ipv6After);
    EXPECT_EQ(reports[1].ipv6Active, std::optional<bool>(ipv6After));
    EXPECT_FALSE(reports[1].ipFamilyApplying);
    EXPECT_EQ(IpFamilySection::lastKnown(id), reports[1]);
    EXPECT_EQ(errorText(), "");

    closeScreen();
  }
}

struct UnconfirmedCase {
  std::string name;
  std::string service;
  int applyReads;
  bool ipv6Reachable;
  std::size_t confirmationReads;
  std::string errorKey;
};

TEST_F(IpFamilySectionTlsTest, AnUnconfirmedChangeShowsWhyKeepsWhatTheServerReportedAndReconnectsNothing) {
  running("1003");
  addService("svc-ipf-no-ipv6");
  const UnconfirmedCase cases[] = {
      {"the server never finishes: 60 reads 3 s apart", "1003", -1, true, 60, "ip_family_verify_timeout_enable"},
      {"the server finishes without IPv6", "svc-ipf-no-ipv6", 2, false, 3, "ip_family_error_ipv6_not_available"},
  };
  for (const UnconfirmedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& id = c.service;
    routes().setIpFamilyApplyReads(server->serviceApi().state(), id, c.applyReads);
    routes().setIpv6Reachable(server->serviceApi().state(), id, c.ipv6Reachable);
    reports.clear();
    open({.serviceId = id});
    ASSERT_TRUE(settle([&] { return reports.size() == 1; }));
    const IpFamilyPreference before = reports[0];
    const std::size_t readsBefore = reads(id);

    flip(IpFamilySection::kIpv6TileKey);
    ASSERT_TRUE(settle([&] { return shows(IpFamilySection::kApplyingKey); }));
    const time::MonoTime started = screen->tester().now();
    ASSERT_TRUE(advanceUntil([&] { return !errorText().empty(); }, 500ms, 120s));
    const auto took = screen->tester().now() - started;
    EXPECT_EQ(reads(id), readsBefore + c.confirmationReads);
    const auto pauses = std::chrono::seconds(3 * (static_cast<int>(c.confirmationReads) - 1));
    EXPECT_GE(took, pauses) << "the reads are 3 s apart";
    EXPECT_LT(took, pauses + std::chrono::seconds(2 * static_cast<int>(c.confirmationReads)));
    EXPECT_EQ(errorText(), tr(c.errorKey, {{"family", "IPv6"}}));
    EXPECT_FALSE(shows(IpFamilySection::kApplyStatusKey));
    // The latest state the server reported: IPv6 wanted, but not live.
    EXPECT_FALSE(switchOf(IpFamilySection::kIpv6TileKey).props.value);
    EXPECT_TRUE(switchOf(IpFamilySection::kIpv6TileKey).props.onChanged) << "unlocked again";
    EXPECT_EQ(reports.size(), 1u) << "no report of an unconfirmed change";
    EXPECT_EQ(IpFamilySection::lastKnown(id), before);
    screen->tester().pump(30s);
    quiet();
    EXPECT_EQ(disconnects(), 0u);
    EXPECT_EQ(reads(id), readsBefore + c.confirmationReads) << "the confirmation is over";

    closeScreen();
  }
}

TEST_F(IpFamilySectionTlsTest, SwitchingTheOnlyFamilyOffIsRefusedWithoutARequest) {
  const std::string id = "svc-ipf-refused";
  addService(id);
  routes().setIpFamilyOffer(server->serviceApi().state(), id, true, true);
  open({.serviceId = id});
  ASSERT_TRUE(settle([&] { return reports.size() == 1; }));
  ASSERT_TRUE(switchOf(IpFamilySection::kIpv4TileKey).props.onChanged) << "IPv4 may be switched off here";
  EXPECT_FALSE(find::text(tr("ip_family_ipv4_required_hint")).exists());
  flip(IpFamilySection::kIpv4TileKey);
  quiet();
  EXPECT_EQ(errorText(), tr("ip_family_error_at_least_one_required"));
  EXPECT_EQ(writes(id), 0u);
  EXPECT_TRUE(switchOf(IpFamilySection::kIpv4TileKey).props.value);

  // A refusal of the server shows its own text: the change leaves the preference as it was.
  server->setFault("PUT", route(id), RouteFault{.status = 422, .refusalCode = "ipv6_not_available", .times = 1});
  flip(IpFamilySection::kIpv6TileKey);
  ASSERT_TRUE(settle([&] { return writes(id) == 1 && !errorText().empty() && switchOf(IpFamilySection::kIpv6TileKey).props.onChanged; }));
  EXPECT_EQ(errorText(), tr("ip_family_error_ipv6_not_available"));
  EXPECT_FALSE(switchOf(IpFamilySection::kIpv6TileKey).props.value);
  // Anything else is the general text.
  server->setFault("PUT", route(id), RouteFault{.status = 500, .times = 1});
  flip(IpFamilySection::kIpv6TileKey);
  ASSERT_TRUE(settle([&] { return writes(id) == 2 && errorText() == tr("ip_family_save_failed"); }));
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(IpFamilySectionTlsTest, ASharedServicesSectionHasNoIpv4SwitchAndDisappearsWhenNothingLoads) {
  const std::string id = "svc-ipf-shared";
  addService(id);
  open({.serviceId = id, .shared = true});
  ASSERT_TRUE(settle([&] { return reports.size() == 1; }));
  EXPECT_TRUE(shows(IpFamilySection::kIpv6TileKey));
  EXPECT_FALSE(shows(IpFamilySection::kIpv4TileKey));

  const std::string failing = "svc-ipf-shared-down";
  addService(failing);
  server->setFault("GET", route(failing), RouteFault{.status = 422, .refusalCode = "ip_family_unavailable"});
  open({.serviceId = failing, .shared = true});
  ASSERT_TRUE(settle([&] { return readCalls >= 1 && networkIdle() && shows(IpFamilySection::kHiddenKey); }));
  EXPECT_FALSE(shows(IpFamilySection::kSectionKey));
}

TEST_F(IpFamilySectionTlsTest, ASectionOpenedAgainShowsWhatWasLearnedAtOnceAndRefreshesQuietly) {
  const std::string id = "svc-ipf-again";
  addService(id);
  open({.serviceId = id});
  ASSERT_TRUE(settle([&] { return reports.size() == 1; }));
  closeScreen();

  server->setFault("GET", route(id), RouteFault{.delay = 300ms, .times = 1});
  open({.serviceId = id, .initialIpv6 = true});
  EXPECT_FALSE(shows(IpFamilySection::kLoadingKey));
  EXPECT_FALSE(switchOf(IpFamilySection::kIpv6TileKey).props.value) << "the known value, not the initial flag";
  ASSERT_TRUE(settle([&] { return reads(id) == 2 && reports.size() == 2; }));
}

TEST_F(IpFamilySectionTlsTest, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  int n = 0;
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    const std::string id = "svc-ipf-screen-" + std::to_string(n++);
    addService(id);
    reports.clear();
    open({.serviceId = id}, look);
    ASSERT_TRUE(settle([&] { return reports.size() == 1; }));
    screen->waitForImages();
    screen->screenshot("ip_family_section_loaded");
    flip(IpFamilySection::kIpv6TileKey);
    ASSERT_TRUE(settle([&] { return shows(IpFamilySection::kApplyingKey); }));
    screen->tester().pump(100ms);
    screen->waitForImages();
    screen->screenshot("ip_family_section_applying");
    screen->expectCleanAssets();
    // The confirmation runs to its end: nothing of it is left out when the screen goes.
    ASSERT_TRUE(advanceUntil([&] { return shows(IpFamilySection::kAppliedKey); }));
    closeScreen();
  }
}

}  // namespace
}  // namespace korvel::app
