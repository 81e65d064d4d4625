// Connecting from the home screen over the real controller on the fake runner: one call at a
// time, the call's bound and the stuck connect, refusals and their home-error keys, and a
// connect that falls silent when its account, selection or switch moved on.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;

// Adds no members, but gives the case tables below a fixture type that their functions can take as
// a parameter.
class HomeConnectCallTest : public HomeConnectionWorld {};

TEST_F(HomeConnectCallTest, AStartedTunnelTurnsTheButtonOnAndClearsTheNotice) {
  show(wireGuard("wg-1"), T::wireguard);
  HomePageState& page = state();
  // These leftovers are planted so that the connect can be seen to clear them; on a fresh page the
  // expectations below would hold without any clearing.
  page._setHomeError("an earlier error", {.origin = HomeErrorOrigin::capture()});
  page._connectFlow._killSwitchBlocked = true;
  page._connectFlow._reconnectQueued = true;
  // Both counters are compared with their values from before the connect, because setting up the
  // page may already have moved them.
  const int operations = page._operationSeq;
  const int actions = page._userActionSeq;
  auto connected = connect();
  // Nothing has been pumped yet, so this and the next expectations cover what connect() does
  // before it first waits.
  EXPECT_EQ(page.connectState(), ConnectState::connecting) << "at once";
  EXPECT_FALSE(page._homeError);
  EXPECT_FALSE(page._connectFlow._killSwitchBlocked);
  EXPECT_FALSE(page._connectFlow._reconnectQueued);
  EXPECT_TRUE(page._connectFlow._connectCallRunning);
  tester.pump(5s);
  ASSERT_TRUE(connected.isReady());
  EXPECT_EQ(page.connectState(), ConnectState::connect);
  EXPECT_EQ(page._operationSeq, operations + 1);
  EXPECT_EQ(page._userActionSeq, actions + 1) << "a top-level connect is a user action";
  EXPECT_FALSE(page._connectFlow._connectCallRunning);
  EXPECT_FALSE(page._connectFlow._connectAttemptOpen);
  // A lease left behind would mean that the controller still counts an apply as running after the
  // connect has ended.
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "the apply attempt is finished";
  EXPECT_TRUE(traced("connect: wireguard for wg-1"));
  EXPECT_TRUE(traced("connect: wireguard started, tunnel=connected"));
}

TEST_F(HomeConnectCallTest, OneConnectCallRunsAtATimeAndASecondIsDroppedWithATrace) {
  show(wireGuard("wg-1"), T::wireguard);
  // The held reply keeps the native call open until the test releases it, which gives the second
  // connect a running call to collide with.
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto first = connect();
  tester.pump(1s);
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardConnect"));
  // Set by hand to show that the dropped connect also releases the button; otherwise the button
  // would stay pressed with no call of its own to reset it.
  state()._buttonPressed = true;
  auto second = connect();
  tester.pump();
  EXPECT_TRUE(second.isReady()) << "dropped, not queued";
  EXPECT_FALSE(state()._buttonPressed);
  EXPECT_EQ(tracedCount("connect: wireguard skipped, a call is already running"), 1u);
  runner.vpn.nextHeld("wireguardConnect")->release();
  tester.pump(5s);
  ASSERT_TRUE(first.isReady());
  // One native call for two connects: the second was not run later either, after the first had
  // finished.
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

// A call that never answers is judged by the tunnel's status once its bound passed: down
// means stuck, its own native attempt is stopped, the trouble-shooter hears of it and the
// button goes off with the home error.
TEST_F(HomeConnectCallTest, ACallPastItsBoundWithTheTunnelDownIsAStuckConnect) {
  struct Case {
    std::string name;
    std::function<ActiveServicePtr()> service;
    VPNProtocolType protocol;
    // Blocks the start at the step where each protocol first depends on the runner: the connect
    // call for WireGuard, the capabilities query for Draxo.
    std::function<void(HomeConnectCallTest&)> holdTheStart;
    time::Duration bound;
    std::string stuck;
  };
  const std::vector<Case> cases = {
      {"WireGuard: 75 s", [] { return wireGuard("wg-1"); }, T::wireguard,
       [](HomeConnectCallTest& t) { t.fakeRunner().vpn.setDefault("wireguardConnect", Reply::hold()); }, 75s,
       "stuck wireguard service=wg-1"},
      {"Draxo: 180 s", [] { return draxo("d-1"); }, T::korvelDraxo,
       [](HomeConnectCallTest& t) { t.fakeRunner().draxo.setDefault("capabilities", Reply::hold()); }, 180s,
       "stuck korvel-draxo service=d-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture. Without a new controller, an empty log and cleared scripts, the
    // first case's stuck call and traces could answer for the second.
    drivers.controller.renew();
    logs.clear();
    runner.vpn.clearScripts();
    runner.draxo.clearScripts();
    show(c.service(), c.protocol);
    c.holdTheStart(*this);
    auto connecting = connect();
    // Stops one second short of the bound and then goes two seconds on, so WireGuard is looked at
    // after 74 s and 76 s and Draxo after 179 s and 181 s.
    tester.pump(c.bound - 1s);
    EXPECT_EQ(state().connectState(), ConnectState::connecting) << "within the bound the call may still answer";
    EXPECT_FALSE(loggedLine("autofix", "stuck"));
    tester.pump(2s);
    ASSERT_TRUE(connecting.isReady());
    const std::string name(vpnProtocolTypeName(c.protocol));
    // The expected trace is built from the case's own bound, for instance "call exceeded 75s", so
    // waiting time and message cannot drift apart.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(c.bound).count();
    EXPECT_TRUE(traced("connect: " + name + " call exceeded " + std::to_string(seconds) + "s"));
    EXPECT_TRUE(loggedLine("autofix", c.stuck));
    EXPECT_EQ(state().connectState(), ConnectState::disconnect);
    EXPECT_EQ(state()._homeError, "connection_error_check_internet");
    // The native call was never released, so the running flag, the open attempt and the lease must
    // be given up by the bound itself. A flag left set would make the next connect be dropped as a
    // second call.
    EXPECT_FALSE(state()._connectFlow._connectCallRunning);
    EXPECT_FALSE(state()._connectFlow._connectAttemptOpen);
    EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  }
}

TEST_F(HomeConnectCallTest, ARefusedCallShowsTheKeyOfItsFailure) {
  struct Case {
    std::string name;
    Reply reply;
    std::string key;
  };
  // The first three cases share the same error code, so the key has to come from the message. The
  // protocol does not matter either: a WireGuard call whose message speaks of a Draxo clock skew
  // still gets the Draxo key.
  const std::vector<Case> cases = {
      {"routes not applied", Reply::error("CONNECT_FAILED", "ROUTES_NOT_APPLIED: no default route"),
       "draxo_routes_not_applied"},
      {"a Draxo customer message", Reply::error("CONNECT_FAILED", "DRAXO profile or identity rejected, clock_skew=400"),
       "draxo_clock_skew"},
      {"the engine's program ended", Reply::error("CONNECT_FAILED", "service did not start"),
       "connect_protocol_program_failed"},
      {"anything else", Reply::error("WORKER_FAILED", "Unknown native VPN worker error"), "connection_error_check_internet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    logs.clear();
    show(wireGuard("wg-1"), T::wireguard);
    runner.vpn.script("wireguardConnect", {c.reply});
    auto refused = connect();
    tester.pump(5s);
    ASSERT_TRUE(refused.isReady());
    // Matched only up to the colon, as the detail after it differs from case to case.
    EXPECT_TRUE(traced("connect: wireguard failed: "));
    EXPECT_EQ(state().connectState(), ConnectState::disconnect);
    EXPECT_EQ(state()._homeError, c.key);
    EXPECT_FALSE(state()._connectFlow._connectAttemptOpen);
    EXPECT_FALSE(state()._connectFlow._connectCallRunning);
  }
}

TEST(HomeConnectFailureKeyTest, TheFirstRowThatAppliesGivesTheKey) {
  const ActiveServicePtr own = ActiveService::fromJson(json::parse(R"({"id":"s1"})").value());
  const ActiveServicePtr shared = ActiveService::fromJson(json::parse(R"({"id":"s2","vpn_tier":"shared"})").value());
  struct Case {
    std::string detail;
    ActiveServicePtr service;
    std::string key;
  };
  // The first detail contains two known markers and must give the routes key, so that rule has to
  // be tried before the one for a node that is not ready. Changing the order of the rules changes
  // what the user reads.
  const std::vector<Case> cases = {
      {"x ROUTES_NOT_APPLIED DRAXO_NODE_NOT_READY: y", own, "draxo_routes_not_applied"},
      {"DRAXO_NODE_NOT_READY: later", own, "draxo_node_not_ready"},
      {"DRAXO_CLOCK_SKEW: 400s", own, "draxo_clock_skew"},
      {MyVPN::kShutdownNotConfirmed, own, "connect_previous_stop_unconfirmed"},
      {MyVPN::kPreferenceMutationNotDrained, own, "connect_previous_stop_unconfirmed"},
      {"", own, "connection_error_check_internet"},
      {"socket closed", shared, "connection_error_check_internet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    // The reason is kept at unknown for every row, which leaves the detail text and the service as
    // the only inputs that can decide the key.
    EXPECT_EQ(HomePageState::_connectFailureKey(ConnectResult{ConnectResultReason::unknown, c.detail}, *c.service), c.key);
  }
}

// While the call runs, another operation may take the screen; the connect then changes
// nothing when its call answers.
TEST_F(HomeConnectCallTest, AConnectFallsSilentWhenItsWorldMovedOnDuringTheCall) {
  struct Case {
    std::string name;
    // Changes one thing the running connect depends on, standing in for the operation that took
    // the screen.
    std::function<void(HomeConnectCallTest&, HomePageState&)> move;
  };
  const std::vector<Case> cases = {
      {"another service selected",
       [](HomeConnectCallTest&, HomePageState& p) { p._selectedService = wireGuard("wg-2"); }},
      {"another protocol", [](HomeConnectCallTest&, HomePageState& p) { p._protocol = T::openvpn; }},
      {"a switch started", [](HomeConnectCallTest&, HomePageState& p) { ++p._switch._switchSeq; }},
      {"another operation", [](HomeConnectCallTest&, HomePageState& p) { p._operationSeq += 2; }},
      {"signed in as another owner", [](HomeConnectCallTest& t, HomePageState&) { t.signInAs("owner-2"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    logs.clear();
    show(wireGuard("wg-1"), T::wireguard);
    runner.vpn.script("wireguardConnect", {Reply::hold()});
    auto connecting = connect();
    // Lets the connect get as far as the held native call, so that the change happens during the
    // call and not before it.
    tester.pump(1s);
    c.move(*this, state());
    // A finished connect would write connect and a failed one disconnect. Starting from
    // disconnecting makes either write visible.
    state().connectState(ConnectState::disconnecting);  // what the other operation shows
    // The native call now succeeds, so only the connect's own check after the call can keep it
    // from reporting a started tunnel.
    runner.vpn.nextHeld("wireguardConnect")->release();
    tester.pump(5s);
    ASSERT_TRUE(connecting.isReady());
    EXPECT_EQ(state().connectState(), ConnectState::disconnecting) << "the screen is the other operation's";
    EXPECT_FALSE(state()._homeError);
    EXPECT_FALSE(traced("connect: wireguard started"));
  }
}

TEST_F(HomeConnectCallTest, TheTestDrivesOwnConnectPicksTheFirstPaidService) {
  const ActiveServicePtr free = service(R"({"id":"free:saved","service_tier":"free"})");
  // The free service is selected and the paid one is merely listed, so connecting to wg-1 proves
  // that the selection was replaced.
  show(free, T::wireguard, {wireGuard("wg-1")});
  auto connected = state()._nopayConnectOwn().future();
  tester.pump(5s);
  ASSERT_TRUE(connected.isReady());
  EXPECT_TRUE(connected.value());
  EXPECT_EQ(state()._selectedService->id(), "wg-1");
  EXPECT_TRUE(loggedLine("autofix", "fresh service=wg-1"));
  EXPECT_EQ(MyVPN::state().activeServiceId, "wg-1");

  // Without a paid service there is nothing to connect.
  show(free, T::wireguard);
  // With no paid service on the page the answer is false, and it comes without a connect being
  // waited for.
  auto none = state()._nopayConnectOwn().future();
  tester.pump(1s);
  ASSERT_TRUE(none.isReady());
  EXPECT_FALSE(none.value());
}

}  // namespace
}  // namespace korvel::app::testing
