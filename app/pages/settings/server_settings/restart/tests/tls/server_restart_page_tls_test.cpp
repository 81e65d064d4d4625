// The restart of a service's VPN from the server settings page against the local HTTPS
// backend over real TLS, on virtual time shared by the page and the backend: what each
// answer to the start shows, the wait that follows the restart to its end (or to its time-out
// at 420 s), the slow notice, the wait outliving the page and a page opened later joining
// it, the too-soon countdown, and the tunnel reconnected once the restart is done.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/pages/settings/server_settings/operations/tests/tls/server_settings_world.h"
#include "app/pages/settings/server_settings/restart/restart_controls.h"
#include "app/pages/settings/server_settings/restart/restart_flow.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/server_ops/server_operations.h"
#include "app/widgets/text_by_icon_button.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/server_ops_routes.h"

namespace korvel::app {
namespace {

using namespace server_settings_testing;
using namespace std::chrono_literals;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::ServerOpsRoutes;

// The id in kRestart has to match kService, since faults and request counts go by this path.
const std::string kService = "1001";
const std::string kRestart = "/services/1001/restart";

class ServerRestartPageTlsTest : public ServerSettingsTlsTest {
 protected:
  // The registry is one instance for the whole process, so a wait left in it would be joined by
  // the next test's page. Finishing the restart and advancing 6 s in steps of 3 s gives the wait
  // two polls to see the end.
  void TearDown() override {
    // A wait a case left running ends with its time-out before the next test.
    if (world && RestartWaits::instance().find(kService)) {
      ServerOpsRoutes::finishRestart(backend(), kService, true);
      world->advance(6s, 3s);
    }
    ServerSettingsTlsTest::TearDown();
  }

  // Opens the page on the service once its own status read (for a restart run elsewhere) has
  // been answered.
  void openPage() {
    // Taken before opening, so that settle waits for this page's read and not for an earlier one.
    // This works only while no wait is registered for the service, because a page that joins a
    // wait sends no read.
    const std::size_t before = count("GET", kRestart);
    open(listed(kService));
    ASSERT_TRUE(settle([&] { return count("GET", kRestart) > before; }));
    world->drain();
  }
  // Confirms a restart from the page's restart button.
  void restart() {
    world->tapKey("restart-vpn-button");
    world->tapKey("restart-vpn-confirm");
  }
  bool buttonEnabled() { return world->enabled<TextByIconButton>("restart-vpn-button"); }
  std::optional<std::string> status() { return world->textOf("restart-vpn-status"); }
};

TEST_F(ServerRestartPageTlsTest, EachAnswerToTheStartShowsItsStatus) {
  // An absent fault lets the backend answer by itself. start applies to the POST and statusRead to
  // the GET that may follow it.
  struct Case {
    const char* name;
    std::optional<RouteFault> start;
    std::optional<RouteFault> statusRead;
    // A restart runs on the server before the page asks for one.
    bool running;
    RestartUi shown;
    bool enabled;
  };
  // In the unavailable and unreachable cases the GET fails as well, so the refusal stays on show.
  // The last case leaves the GET working: the connection drops, the read finds a restart in
  // progress and the page ends up running. The 429 without a Retry-After header leaves the button
  // enabled, since nothing counts down.
  const std::vector<Case> cases = {
      {"accepted", std::nullopt, std::nullopt, false, RestartUi::running, false},
      {"already running", std::nullopt, std::nullopt, true, RestartUi::running, false},
      {"another operation", RouteFault{.status = 409, .refusalCode = "vpn_operation_in_progress"}, std::nullopt, false,
       RestartUi::otherOperation, true},
      {"not ready", RouteFault{.status = 409, .refusalCode = "service_not_active"}, std::nullopt, false,
       RestartUi::notReady, true},
      {"failed", RouteFault{.status = 500, .refusalCode = "vpn_restart_failed"}, std::nullopt, false,
       RestartUi::rebootFailed, true},
      {"too soon without a wait", RouteFault{.status = 429}, std::nullopt, false, RestartUi::tooSoon, true},
      {"unavailable", RouteFault{.status = 409, .refusalCode = "strange"}, RouteFault{.status = 500}, false,
       RestartUi::unavailable, true},
      {"no answer, status unread", RouteFault{.dropConnection = true}, RouteFault{.status = 500}, false,
       RestartUi::unreachable, true},
      {"no answer, one running", RouteFault{.dropConnection = true}, std::nullopt, true, RestartUi::running, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    leavePages();
    ServerOpsRoutes::finishRestart(backend(), kService, true);
    openPage();
    // Started only after the page has made its opening read; otherwise the page would follow this
    // restart at once and the button would be disabled before the tap.
    if (c.running) {
      ASSERT_EQ(await(restartService(kService).future()).outcome, RestartStartOutcome::accepted);
    }
    // Set after openPage too, because a GET fault would otherwise hit the opening read.
    if (c.start) server->setFault("POST", kRestart, *c.start);
    if (c.statusRead) server->setFault("GET", kRestart, *c.statusRead);
    restart();
    // restartUi is cleared when a start begins, so a value together with restartStarting being
    // false means that the answer has been handled.
    ASSERT_TRUE(settle([&] { return !page().restartStarting && page().restartUi.has_value(); }));
    EXPECT_EQ(page().restartUi, c.shown);
    EXPECT_EQ(buttonEnabled(), c.enabled);
    EXPECT_EQ(status(), std::string(restartUiTextKey(c.shown)));
    server->clearFaults();
    // Ends the wait within one 3 s poll, so that the next case begins with an empty registry.
    if (page().restartWait) {
      ServerOpsRoutes::finishRestart(backend(), kService, true);
      world->advance(3s);
      ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::done; }));
    }
  }
}

TEST_F(ServerRestartPageTlsTest, ATooSoonRestartCountsDownWithTheButtonDisabled) {
  server->setFault("POST", kRestart, {.status = 429, .headers = {{"Retry-After", "90"}}});
  openPage();
  restart();
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::tooSoon; }));
  EXPECT_EQ(status(), "restart in 01:30");
  EXPECT_FALSE(buttonEnabled());
  world->advance(1s);
  EXPECT_EQ(status(), "restart in 01:29");
  // 88 ticks of one second take the count from 89 to 1.
  world->advance(88s, 1s);
  EXPECT_EQ(status(), "restart in 00:01");
  EXPECT_FALSE(buttonEnabled());
  // The 90th tick finds 1 left and clears the status instead of showing 00:00.
  world->advance(1s);
  EXPECT_FALSE(page().restartUi) << "the status line goes when the countdown ends";
  EXPECT_FALSE(world->shows("restart-vpn-status"));
  EXPECT_TRUE(buttonEnabled());
}

TEST_F(ServerRestartPageTlsTest, TheWaitEndsAsTheRestartOnTheServerDid) {
  struct Case {
    const char* name;
    std::string end;
    std::optional<std::string> code;
    RestartUi shown;
    ui::Color colour;
  };
  const std::vector<Case> cases = {
      {"done", "done", std::nullopt, RestartUi::done, ui::Color(0xFF4CD08A)},
      {"failed", "failed", "vpn_restart_failed", RestartUi::failed, ui::Color(0xFFFF8A8A)},
      {"reboot failed", "failed", "reboot_failed", RestartUi::rebootFailed, ui::Color(0xFFFF8A8A)},
  };
  // At one poll every 3 s, a 30 s restart is seen to end on the tenth read.
  ServerOpsRoutes::setRestartDuration(backend(), 30s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOpsRoutes::setRestartEnd(backend(), c.end, c.code);
    leavePages();
    openPage();
    // Counted after openPage, so the opening read is not among the ten.
    const std::size_t readsBefore = count("GET", kRestart);
    restart();
    ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::running; }));
    EXPECT_GT(ui::find::text("restart_vpn_button_running").count(), 0u);
    // Nine polls, all before the restart's end at 30 s; the next step makes the tenth.
    world->advance(27s, 3s);
    EXPECT_EQ(page().restartUi, RestartUi::running);
    world->advance(3s, 3s);
    ASSERT_TRUE(settle([&] { return page().restartUi == c.shown; }));
    EXPECT_EQ(count("GET", kRestart) - readsBefore, 10u) << "one read every 3 s";
    EXPECT_EQ(restartStatusColor(page()), c.colour);
    EXPECT_TRUE(buttonEnabled());
    EXPECT_FALSE(RestartWaits::instance().find(kService)) << "an ended wait leaves the registry";
  }
}

TEST_F(ServerRestartPageTlsTest, ARestartWithoutAnEndTurnsSlowAndFailsAt420Seconds) {
  // Far longer than the 420 s time-out, so the wait has to end by itself.
  ServerOpsRoutes::setRestartDuration(backend(), 100000s);
  openPage();
  restart();
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::running; }));
  // 49 polls end at 147 s, one short of the slow notice at 150 s.
  world->advance(147s, 3s);
  EXPECT_EQ(page().restartUi, RestartUi::running);
  world->advance(3s, 3s);
  EXPECT_EQ(page().restartUi, RestartUi::slow) << "150 s";
  EXPECT_EQ(status(), "restart_vpn_slow");
  // 150 + 267 = 417 s, the last poll before the time-out; the 6 s after it pass 420 s.
  world->advance(267s, 3s);
  EXPECT_EQ(page().restartUi, RestartUi::slow);
  world->advance(6s, 3s);
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::failed; }));
  EXPECT_EQ(status(), "restart_vpn_failed");
  EXPECT_FALSE(RestartWaits::instance().find(kService));
}

TEST_F(ServerRestartPageTlsTest, TheWaitOutlivesThePageAndAReopenedPageJoinsIt) {
  ServerOpsRoutes::setRestartDuration(backend(), 60s);
  openPage();
  restart();
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::running; }));
  const RestartWaitPtr wait = RestartWaits::instance().find(kService);
  ASSERT_TRUE(wait);
  world->navigator().pop();
  // Gives the popped route time to close before the test for a closed page.
  world->advance(1s);
  ASSERT_FALSE(world->isOpen());
  world->advance(12s, 3s);
  EXPECT_EQ(RestartWaits::instance().find(kService), wait) << "still polling without a page";
  EXPECT_EQ(RestartWaits::instance().size(), 1u);

  const std::size_t startsBefore = count("POST", kRestart);
  const std::size_t readsBefore = count("GET", kRestart);
  // openPage would not settle here, because it waits for a GET that a joining page does not send.
  open(listed(kService));
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::running; }));
  EXPECT_EQ(page().restartWait, wait) << "the same wait";
  EXPECT_EQ(count("POST", kRestart), startsBefore) << "no second restart";
  EXPECT_EQ(count("GET", kRestart), readsBefore + 0) << "joined without asking the backend";
  EXPECT_EQ(RestartWaits::instance().size(), 1u);
  // 1 + 12 + 48 = 61 s since the restart began, just past its 60 s.
  world->advance(48s, 3s);
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::done; }));
}

TEST_F(ServerRestartPageTlsTest, ARestartStartedElsewhereIsFollowedAlreadySlow) {
  ServerOpsRoutes::setRestartDuration(backend(), 100000s);
  // No page takes part in this start, so no wait is registered and the page opened later has to
  // learn of the restart from its status read.
  ASSERT_EQ(await(restartService(kService).future()).outcome, RestartStartOutcome::accepted);
  // 200 s is past the 150 s mark, so the page shows slow without passing through running.
  clock.advance(200s);
  openPage();
  ASSERT_TRUE(settle([&] { return page().restartUi.has_value(); }));
  EXPECT_EQ(page().restartUi, RestartUi::slow);
  EXPECT_FALSE(buttonEnabled());
  ServerOpsRoutes::finishRestart(backend(), kService, true);
  world->advance(3s);
  ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::done; }));
}

TEST_F(ServerRestartPageTlsTest, ADoneRestartReconnectsTheTunnelOfThatServiceOnly) {
  // The tunnel is started on the network's loop, before the page's loop stands.
  world.reset();
  ASSERT_TRUE(wait(MyVPN::connectService(serviceOf(kService), VPNProtocolType::wireguard, std::nullopt, true)));
  // Forgets the calls of the first connection, so the counts below cover the restarts alone.
  runner.vpn.clearCalls();
  world = std::make_unique<ServerSettingsWorld>(clock);
  ServerOpsRoutes::setRestartDuration(backend(), 6s);
  struct Case {
    std::string service;
    bool reconnects;
  };
  // The service without the tunnel comes first, while the disconnect count is still zero; the
  // second case then expects exactly one.
  for (const Case& c : {Case{"1002", false}, Case{kService, true}}) {
    SCOPED_TRACE(c.service);
    log::ScopedLogCapture logs;
    leavePages();
    // Opened directly because openPage is tied to kService.
    open(listed(c.service));
    world->drain();
    restart();
    ASSERT_TRUE(settle([&] { return page().restartUi == RestartUi::running; }));
    // No settings page stays open.
    world->navigator().pop();
    world->advance(6s, 3s);
    ASSERT_FALSE(RestartWaits::instance().find(c.service));
    // Has to match the logged line word for word, as both branches search for it.
    const std::string untouched = "reconnect of " + c.service + ": not the running service, nothing to do";
    if (c.reconnects) {
      // The running tunnel is stopped for its replacement (the controller's reconnect).
      EXPECT_TRUE(settle([&] { return runner.vpn.callCount("wireguardDisconnect") == 1u; }));
      EXPECT_FALSE(logs.containsFragment(untouched));
    } else {
      // Waiting for this line shows that the reconnect step has run, which gives the zero count
      // below its meaning.
      EXPECT_TRUE(settle([&] { return logs.containsFragment(untouched); }));
      EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
    }
  }
}

}  // namespace
}  // namespace korvel::app
