// The server settings page's operations against the local HTTPS backend over real TLS, on
// the page's virtual time: the change of IP with its closing and its wait, the change of
// location, the quick redeploy followed until the server has applied it (or until its polls
// run out), the reinstall and the deletes of a VPN and of an outside server.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/pages/settings/server_settings/operations/change_ip.h"
#include "app/pages/settings/server_settings/operations/change_location.h"
#include "app/pages/settings/server_settings/operations/delete_external.h"
#include "app/pages/settings/server_settings/operations/delete_vpn.h"
#include "app/pages/settings/server_settings/operations/redeploy.h"
#include "app/pages/settings/server_settings/operations/reinstall.h"
#include "app/pages/settings/server_settings/operations/tests/tls/server_settings_world.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/widgets/text_by_icon_button.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/change_ip_routes.h"
#include "testing/backend/service_api/server_ops_routes.h"
#include "testing/backend/service_api/sharing_routes.h"

namespace korvel::app {
namespace {

using namespace server_settings_testing;
using namespace std::chrono_literals;
using korvel::testing::backend::ChangeIpRoutes;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::ServerOpsRoutes;
using korvel::testing::backend::SharingRoutes;

// kChangeIp and kIpFamily spell out the id held in kService, so the three change together: faults
// and request counts are matched by route, and a stray id would make them miss.
const std::string kService = "1001";
const std::string kChangeIp = "/services/1001/change-ip";
const std::string kIpFamily = "/services/1001/ip-family";

// Tests here move between two kinds of waiting: settle() runs frames and network without passing
// virtual time, while world->advance() moves the clock and drains the network after each step. A
// timer of the page can therefore only run out in advance(), in an explicit pump or in tapKey(),
// which pumps 400 ms before it taps.
class ServerOperationsPageTlsTest : public ServerSettingsTlsTest {
 protected:
  bool changeIpEnabled() { return world->enabled<TextByIconButton>("change-ip-button"); }
  // The count belongs to a shared instance, so a test takes a reading before its action and looks
  // for growth instead of a fixed number.
  std::int64_t refreshes() { return ActiveServicesCacheService::instance().refreshRequests().value(); }
  // The change-location page on top has ended its loads (they answer on the page's loop).
  void changeLocationLoaded() {
    ChangeLocationState& moving = world->tester.state<ChangeLocationState>(ui::find::byType<ChangeLocationPage>());
    // An unset slotsPrefetch counts as finished, since there is nothing to wait for.
    EXPECT_TRUE(settle([&] { return !moving.loading && (!moving.slotsPrefetch || moving.slotsPrefetch->isReady()); }));
  }
  // Moves virtual time on in steps of 50 ms until the page has closed; the time that took.
  time::Duration untilClosed() {
    // Gives up after 40 steps, which is 2 s of virtual time, and then fails the expectation
    // instead of looping on. The result is a multiple of 50 ms, as the page is looked at once per
    // step; a page already closed gives zero.
    const time::MonoTime start = world->tester.now();
    for (int step = 0; step < 40 && !world->closed.isReady(); ++step) world->advance(50ms, 50ms);
    EXPECT_TRUE(world->closed.isReady());
    return world->tester.now() - start;
  }
};

// Checks the order of a successful change: the request and the refresh come first, the page stays
// busy meanwhile, and the close follows on a timer.
TEST_F(ServerOperationsPageTlsTest, AChangedIpRecordsRefreshesAndClosesWithTrue400msLater) {
  open(listed(kService));
  const std::int64_t refreshesBefore = refreshes();
  // The operation waits for its dialog, so its future is ignored here; waiting for it would keep
  // the tap that answers the dialog from happening.
  confirmAndChangeIp(page()).ignore();
  world->tapKey("change-ip-confirm");
  // settle() passes no virtual time, so the 400 ms before the close cannot run out ahead of the
  // busy checks below.
  ASSERT_TRUE(settle([&] { return refreshes() > refreshesBefore; }));
  EXPECT_EQ(server->serviceApi().module<ChangeIpRoutes>().changes(), 1);
  EXPECT_TRUE(page().changingIp) << "stays busy until the page closes";
  EXPECT_TRUE(world->shows("change-ip-button-loading"));

  const time::Duration waited = untilClosed();
  EXPECT_GE(waited, 400ms);
  // The margin above 400 ms is two steps of untilClosed(), which sees the close only at a step's
  // end.
  EXPECT_LE(waited, 500ms);
  // closedWith() gives nullopt for a result of another type, so the comparison covers the type as
  // well as the value.
  EXPECT_EQ(closedWith<bool>(), true);
  EXPECT_TRUE(world->settle([&] { return ServerConfigTimer::instance().getConfigStartTime(kService).isReady(); }));
}

TEST_F(ServerOperationsPageTlsTest, ATooSoonChangeCountsItsSecondsDownAndEnablesTheButtonAgain) {
  // The refusal code selects the too-soon handling and the Retry-After header supplies the
  // seconds; the same code without the header appears in the next test and gives no countdown.
  server->setFault("POST", kChangeIp, {.status = 409, .refusalCode = "change_ip_too_soon", .headers = {{"Retry-After", "5"}}});
  open(listed(kService));
  confirmAndChangeIp(page()).ignore();
  world->tapKey("change-ip-confirm");
  ASSERT_TRUE(settle([&] { return page().changeIpCooldownSeconds.has_value(); }));
  EXPECT_FALSE(page().changingIp);
  EXPECT_FALSE(page().actionError);
  std::vector<std::string> lines;
  // The text is read before the clock moves: the first round sees 00:05 with nothing elapsed, the
  // fifth sees 00:01 after four seconds, and the last advance ends the wait. Each second is made
  // of two default steps of 500 ms.
  for (int second = 0; second < 5; ++second) {
    lines.push_back(world->textOf("change-ip-cooldown").value_or("(none)"));
    EXPECT_FALSE(changeIpEnabled()) << lines.back();
    world->advance(1s);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"wait 00:05", "wait 00:04", "wait 00:03", "wait 00:02", "wait 00:01"}));
  EXPECT_FALSE(world->shows("change-ip-cooldown")) << "one second after 00:01";
  EXPECT_TRUE(changeIpEnabled());
}

TEST_F(ServerOperationsPageTlsTest, RefusedChangesShowTheWaitOrTheirText) {
  // tooSoon and error are the expected page state; nullopt in error means that no error text may
  // be set.
  struct Case {
    const char* name;
    RouteFault fault;
    bool tooSoon;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"too soon without a usable wait", {.status = 409, .refusalCode = "change_ip_too_soon"}, true, std::nullopt},
      {"a refusal with its text", {.status = 422, .refusalCode = "x", .refusalMessage = "Not on this plan"}, false,
       "Not on this plan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault covers POST only, so listing the service and opening the page still work. It is
    // cleared at the end of each round.
    server->setFault("POST", kChangeIp, c.fault);
    leavePages();
    open(listed(kService));
    confirmAndChangeIp(page()).ignore();
    world->tapKey("change-ip-confirm");
    // Waits for either outcome, so that a refusal handled the wrong way shows up in the
    // comparisons below and not as a timeout.
    ASSERT_TRUE(settle([&] { return page().changeIpTooSoon || page().actionError.has_value(); }));
    EXPECT_FALSE(page().changingIp);
    EXPECT_EQ(page().changeIpTooSoon, c.tooSoon);
    EXPECT_EQ(page().actionError, c.error);
    // Ten minutes pass in 20 steps of 30 s. With no seconds known there is no countdown to free
    // the button, whereas a plain refusal leaves it enabled.
    world->advance(10min, 30s);
    EXPECT_EQ(!changeIpEnabled(), c.tooSoon) << "too soon stays until the page closes";
    if (c.tooSoon) {
      EXPECT_EQ(world->textOf("change-ip-cooldown"), "change_ip_too_soon");
    }
    server->clearFaults();
  }
}

TEST_F(ServerOperationsPageTlsTest, AMovedLocationClosesThePageWithLocationChanged) {
  open(listed(kService));
  openChangeLocation(page()).ignore();
  world->tester.pump(300ms);
  ASSERT_EQ(ui::find::byType<ChangeLocationPage>().count(), 1u);
  EXPECT_EQ(world->tester.widget<ChangeLocationPage>(ui::find::byType<ChangeLocationPage>()).props.service->id(), kService)
      << "the change-location form of this service";
  // The form's loads answer on the page's loop, so they end before the form is popped.
  changeLocationLoaded();
  // Popping with true stands for a completed move. The settings page turns it into its own text
  // result and closes, with no virtual time needed, unlike after a change of IP.
  world->navigator().pop(std::any(true));
  ASSERT_TRUE(settle([&] { return world->closed.isReady(); }));
  EXPECT_EQ(closedWith<std::string>(), "location_changed");
}

TEST_F(ServerOperationsPageTlsTest, ARedeployIsFollowedUntilTheServerHasAppliedIt) {
  // The first two reads after the redeploy still report it as applying and the third reports it
  // applied.
  ServerOpsRoutes::setRedeployApplyReads(backend(), 2);
  open(listed(kService));
  // The IP family section's own first read.
  ASSERT_TRUE(settle([&] { return count("GET", kIpFamily) >= 1; }));
  // The section and the redeploy's polls read the same route, so the section's reads have to be
  // over before the baseline is taken.
  world->drain();
  const std::size_t readsBefore = count("GET", kIpFamily);
  const std::int64_t refreshesBefore = refreshes();
  confirmAndRedeploy(page()).ignore();
  world->tapKey("quick-redeploy-confirm");
  ASSERT_TRUE(settle([&] { return page().redeployPhase == RedeployPhase::applying; }));
  EXPECT_EQ(ServerOpsRoutes::redeploys(backend(), kService), 1);
  EXPECT_TRUE(page().redeploying);
  confirmAndRedeploy(page()).ignore();
  world->tester.pump(300ms);
  EXPECT_FALSE(world->shows("quick-redeploy-confirm")) << "a second run does not start while one runs";

  // Polls come 3 s apart: 6 s bring the two reads that still say applying, and the next 3 s bring
  // the third, hence the difference of 3 below.
  world->advance(6s);
  EXPECT_EQ(page().redeployPhase, RedeployPhase::applying) << "two reads still applying";
  world->advance(3s);
  ASSERT_TRUE(settle([&] { return page().redeployPhase == RedeployPhase::finished; }));
  EXPECT_EQ(count("GET", kIpFamily) - readsBefore, 3u);
  EXPECT_FALSE(page().redeploying);
  EXPECT_GT(refreshes(), refreshesBefore);
  EXPECT_EQ(world->textOf("quick-redeploy-status"), "quick_redeploy_applied_status");
}

TEST_F(ServerOperationsPageTlsTest, ARedeployNotAppliedWithin120PollsTimesOut) {
  // 1000 is well above the 120 polls a run makes, so the server never reports the redeploy as
  // applied here.
  ServerOpsRoutes::setRedeployApplyReads(backend(), 1000);
  open(listed(kService));
  // The IP family section's own first read.
  ASSERT_TRUE(settle([&] { return count("GET", kIpFamily) >= 1; }));
  world->drain();
  const std::size_t readsBefore = count("GET", kIpFamily);
  confirmAndRedeploy(page()).ignore();
  world->tapKey("quick-redeploy-confirm");
  ASSERT_TRUE(settle([&] { return page().redeployPhase == RedeployPhase::applying; }));
  // 357 s hold 119 polls at 3 s each, one short of the limit. The next 6 s hold the 120th at 360 s
  // and one more interval, in which no further read may come.
  world->advance(357s, 3s);
  EXPECT_EQ(page().redeployPhase, RedeployPhase::applying);
  world->advance(6s, 3s);
  ASSERT_TRUE(settle([&] { return page().redeployPhase == RedeployPhase::timedOut; }));
  EXPECT_EQ(count("GET", kIpFamily) - readsBefore, 120u);
  EXPECT_FALSE(page().redeploying);
}

TEST_F(ServerOperationsPageTlsTest, ARedeployWhoseOriginIsNoLongerCurrentStopsQuietly) {
  ServerOpsRoutes::setRedeployApplyReads(backend(), 1000);
  // The flag is shared with the callback in the props, so the test can flip it after the page has
  // taken them.
  auto current = std::make_shared<bool>(true);
  open(listed(kService), [current](ServerSettingsPageProps& props) {
    props.isCurrent = [current]() -> std::optional<bool> { return *current; };
  });
  confirmAndRedeploy(page()).ignore();
  world->tapKey("quick-redeploy-confirm");
  ASSERT_TRUE(settle([&] { return page().redeployPhase == RedeployPhase::applying; }));
  world->advance(6s, 3s);
  const std::size_t reads = count("GET", kIpFamily);
  *current = false;
  // Ten more polls would fit into 30 s; the count must not move at all.
  world->advance(30s, 3s);
  EXPECT_EQ(count("GET", kIpFamily), reads) << "the run stopped following";
  EXPECT_EQ(page().redeployPhase, RedeployPhase::applying) << "left as it was";
  EXPECT_FALSE(page().redeployError);
}

TEST_F(ServerOperationsPageTlsTest, AReinstallSendsTheIdAndClosesWithTrue) {
  open(listed(kService));
  confirmAndReinstall(page()).ignore();
  world->tapKey("reinstall-confirm");
  ASSERT_TRUE(settle([&] { return !server->requests().empty() && count("POST", "/services/reinstall") == 1; }));
  EXPECT_GE(untilClosed(), 400ms);
  EXPECT_EQ(closedWith<bool>(), true);
  // A body that cannot be parsed becomes an empty object, so it fails the id comparison instead of
  // stopping the test.
  for (const auto& r : server->requests()) {
    if (r.route == "/services/reinstall") {
      EXPECT_EQ(json::readBounded(r.body, 1024).value_or(json::Json::object()).value("service_id", ""), kService);
    }
  }
}

TEST_F(ServerOperationsPageTlsTest, AFailedReinstallShowsItsText) {
  server->setFault("POST", "/services/reinstall", {.status = 422, .refusalCode = "x", .refusalMessage = "Busy"});
  open(listed(kService));
  confirmAndReinstall(page()).ignore();
  world->tapKey("reinstall-confirm");
  ASSERT_TRUE(settle([&] { return page().actionError.has_value(); }));
  EXPECT_EQ(page().actionError, "Busy");
  EXPECT_FALSE(page().reinstalling);
  EXPECT_FALSE(world->closed.isReady());
}

TEST_F(ServerOperationsPageTlsTest, DeletingAVpnRemovesItForEachKindOfSeat) {
  // The share is created in the backend first, because the guest seat's delete names its id in the
  // route.
  const std::int64_t share = SharingRoutes::addIncomingShare(backend(), json::Json{{"scope", "service"}});
  // plainDialog expects a dialog without the protection banner, and it also picks the method:
  // DELETE for the guest's share, POST for a cancel.
  struct Case {
    const char* name;
    ActiveServicePtr service;
    std::string request;
    bool plainDialog;
  };
  const std::vector<Case> cases = {
      {"own", serviceFrom("1101"), "/services/1101/cancel", false},
      {"own shared", serviceFrom("1101", {{"vpn_tier", "shared"}}), "/services/1101/cancel", false},
      {"guest seat", serviceFrom("2001", {{"access", "guest"}, {"share_id", share}}),
       "/shares/incoming/" + std::to_string(share), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    leavePages();
    open(c.service);
    // Two cases cancel the same id, so each one compares with the count before it and not with 1.
    const std::size_t before = count(c.plainDialog ? "DELETE" : "POST", c.request);
    confirmAndDeleteVpn(page()).ignore();
    world->tester.pump(300ms);
    EXPECT_EQ(world->shows("delete-vpn-accidental-protection-banner"), !c.plainDialog);
    EXPECT_TRUE(ui::find::text("VPN \"Amsterdam, NL\" (#" + c.service->id() + ") will be deleted from your active VPNs.")
                    .count() > 0);
    world->tapKey("confirm-delete-vpn");
    ASSERT_TRUE(settle([&] { return world->closed.isReady(); }));
    EXPECT_EQ(closedWith<bool>(), true);
    EXPECT_EQ(count(c.plainDialog ? "DELETE" : "POST", c.request), before + 1);
  }
}

TEST_F(ServerOperationsPageTlsTest, DeletingAnOwnServiceWithoutAWholeNumberIdSendsNothing) {
  open(serviceFrom("svc-1001"));
  // Drops the requests made by opening the page, so that the loop at the end sees just those of
  // the delete.
  server->clearRequests();
  confirmAndDeleteVpn(page()).ignore();
  world->tapKey("confirm-delete-vpn");
  ASSERT_TRUE(settle([&] { return page().deleteError.has_value(); }));
  EXPECT_EQ(page().deleteError, "unexpected_error");
  EXPECT_FALSE(page().deleting);
  for (const auto& r : server->requests()) EXPECT_EQ(r.route.find("/cancel"), std::string::npos) << r.route;
}

TEST_F(ServerOperationsPageTlsTest, TheDeleteDialogsWaysOutChangeTheLocationOrLeave) {
  open(serviceFrom("1101"));
  confirmAndDeleteVpn(page()).ignore();
  world->tapKey("delete-vpn-change-location");
  world->tester.pump(300ms);
  EXPECT_EQ(ui::find::byType<ChangeLocationPage>().count(), 1u);
  changeLocationLoaded();
  // An empty result means the form was left without a move; the settings page stays open, which
  // the second dialog needs.
  world->navigator().pop(std::any());
  world->tester.pump(300ms);

  confirmAndDeleteVpn(page()).ignore();
  world->tapKey("delete-vpn-autofix");
  ASSERT_TRUE(settle([&] { return world->closed.isReady(); }));
  EXPECT_FALSE(world->closed.value().has_value()) << "closed without a result";
  EXPECT_EQ(count("POST", "/services/1101/cancel"), 0u);
}

TEST_F(ServerOperationsPageTlsTest, TheDeleteDialogOfASharedSeatOffersTheUpgradeInsteadOfAMove) {
  open(serviceFrom("1101", {{"vpn_tier", "shared"}}));
  confirmAndDeleteVpn(page()).ignore();
  // The same button key serves both tiers; for a shared seat it leads to the upgrade sheet and the
  // page stays open behind it.
  world->tapKey("delete-vpn-change-location");
  world->tester.pump(300ms);
  EXPECT_EQ(ui::find::byKey(ui::ValueKey<std::string>::make("shared-to-personal-upgrade-sheet")).count(), 1u);
  EXPECT_EQ(ui::find::byType<ChangeLocationPage>().count(), 0u);
  EXPECT_FALSE(world->closed.isReady());
  EXPECT_EQ(count("POST", "/services/1101/cancel"), 0u);
}

TEST_F(ServerOperationsPageTlsTest, AnOutsideServerThatCannotBeDeletedShowsTheFallbackText) {
  // The fault carries no refusal text, so the page has to fall back to its own.
  server->setFault("DELETE", "/external-servers/ext-7", {.status = 500});
  open(serviceFrom("ext-7", {{"access", "external"}}));
  confirmAndDeleteExternal(page()).ignore();
  world->tapKey("confirm-delete-external-server");
  ASSERT_TRUE(settle([&] { return page().deleteExternalError.has_value(); }));
  EXPECT_EQ(page().deleteExternalError, "external_server_delete_failed");
  EXPECT_FALSE(page().deletingExternal);
  // One request in all: the failed delete has not been repeated.
  EXPECT_EQ(count("DELETE", "/external-servers/ext-7"), 1u);
}

}  // namespace
}  // namespace korvel::app
