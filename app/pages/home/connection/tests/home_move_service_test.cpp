// Moving a live tunnel to the service tapped in the sheet, on virtual time over the real
// controller and the fake runner's WireGuard service: the tap's selection rules, the move's
// stop and connect under the switch hold, a stop that never confirms, and a press of the
// button during the move.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/connection/hold/reconnect_hold.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

// Each test lists svc-1 with svc-2 beside it, calls _selectService on the page state and settles
// the returned future on virtual time. Outcomes are read from the page's _switch fields, the
// shared MyVPN state and the call counts at the fake runner. Tests that need a live tunnel begin
// with upWithSecond, which clears logs and calls last, so later counts cover the move alone. Tests
// that interrupt a move hold its wireguardConnect, act while it is pending, then fail it so the
// move can finish.
class HomeMoveServiceTest : public HomeConnectionWorld {
 protected:
  // svc-1 up and shown, svc-2 listed beside it.
  void upWithSecond() {
    other = wireGuard("svc-2");
    listed = wireGuard("svc-1");
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    show(listed, VPNProtocolType::wireguard, {other});
    raiseTunnel();
    logs.clear();
    runner.vpn.clearCalls();
  }
  ActiveServicePtr other;
};

TEST_F(HomeMoveServiceTest, TappingTheSelectedServiceOnlyRedrawsLiveOrNot) {
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live);
    resetWorld();
    other = wireGuard("svc-2");
    listed = wireGuard("svc-1");
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    show(listed, VPNProtocolType::wireguard, {other});
    if (live) raiseTunnel();
    runner.vpn.clearCalls();
    const int switchSeq = state()._switch._switchSeq;
    // The tap passes the result of a second wireGuard("svc-1") call, not listed, so the next check
    // can tell keeping the shown object from swapping in an equal one.
    settle(state()._selectService(wireGuard("svc-1")));
    EXPECT_EQ(state()._selectedService, listed) << "the shown object stays";
    // A tap that moves nothing still counts as the customer's own choice.
    EXPECT_TRUE(state()._selection._customerChoseService);
    EXPECT_EQ(state()._switch._switchSeq, switchSeq) << "no move";
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  }
}

TEST_F(HomeMoveServiceTest, TappingAnotherServiceWhileOffSelectsItAndConnectsNothing) {
  other = wireGuard("svc-2");
  listed = wireGuard("svc-1");
  MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
  show(listed, VPNProtocolType::wireguard, {other});
  runner.vpn.clearCalls();
  settle(state()._selectService(other));
  EXPECT_EQ(state()._selectedServiceIdForZel(), "svc-2");
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_FALSE(state()._switch._switching);
}

TEST_F(HomeMoveServiceTest, TappingAnotherServiceWhileConnectedMovesTheTunnelWithTheSameProtocol) {
  upWithSecond();
  const int switchSeq = state()._switch._switchSeq;
  settle(state()._selectService(other));
  EXPECT_EQ(state()._switch._switchSeq, switchSeq + 1);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u) << "the old tunnel stopped";
  // The stop must happen exactly once, while this lower bound leaves room for further connect
  // calls.
  EXPECT_GE(runner.vpn.callCount("wireguardConnect"), 1u) << "the new one started";
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-2");
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(state()._protocol, VPNProtocolType::wireguard);
  EXPECT_FALSE(state()._switch._switching);
  EXPECT_FALSE(state()._switch._switchStopError);
  // The key and the target's id stay filled in after a successful move, so neither signals a
  // failure; only _switchStopError does.
  EXPECT_EQ(state()._switch._switchStopFailedKey, "service_switch_stop_failed");
  EXPECT_EQ(state()._switch._switchStopServiceId, "svc-2");
  EXPECT_FALSE(ReconnectHold::ownerToken) << "the hold was finished";
  EXPECT_TRUE(traced("move tunnel: \u2192 svc-2"));
}

TEST_F(HomeMoveServiceTest, AnOldTunnelThatDoesNotStopLeavesTheStopFailedErrorAndStartsNothing) {
  upWithSecond();
  // The runner answers the stop, but the service keeps running.
  runner.vpn.setDefault("wireguardDisconnect", Reply::value(true));
  // The stop is never confirmed, so the move ends only once its waiting gives up; an hour of
  // virtual time leaves room for that.
  settle(state()._selectService(other), std::chrono::hours(1));
  EXPECT_EQ(state()._switch._switchStopError, "service_switch_stop_failed");
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u) << "nothing new was started";
  // Selection and tunnel now differ: svc-2 is selected while svc-1 is still the active service.
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  EXPECT_FALSE(state()._switch._switching);
  EXPECT_EQ(state()._selectedServiceIdForZel(), "svc-2") << "the tap's selection stays";
}

TEST_F(HomeMoveServiceTest, PressingTheButtonWhileTheMoveConnectsLeavesThePageOffWithoutAStopFailedError) {
  upWithSecond();
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  // The future is kept rather than settled, because the move cannot complete while its connect is
  // held.
  toolkit::async::Future<void> move = state()._selectService(other).future();
  ASSERT_TRUE(awaitHeld("wireguardConnect"));
  EXPECT_TRUE(state()._switch._switching);
  EXPECT_EQ(state().connectState(), ConnectState::connecting);
  settle(press());
  EXPECT_TRUE(state()._switch._switchStopRequested);
  std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect");
  // The press may already have ended the held call, so the reply is sent only if one is still
  // waiting.
  if (held) held->fail("CANCELLED", "stopped");
  settle(move, std::chrono::minutes(5));
  EXPECT_FALSE(state()._switch._switching);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_FALSE(state()._switch._switchStopError);
}

TEST_F(HomeMoveServiceTest, SigningOutDuringTheMoveEndsItQuietlyAndReleasesTheHold) {
  upWithSecond();
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  toolkit::async::Future<void> move = state()._selectService(other).future();
  ASSERT_TRUE(awaitHeld("wireguardConnect"));
  signOut();
  std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect");
  if (held) held->fail("CANCELLED", "stopped");
  settle(move, std::chrono::minutes(5));
  // The hold may be released after the move's future completes, so ownerToken is checked only
  // after this extra time.
  advance(200s);
  EXPECT_FALSE(state()._switch._switching);
  EXPECT_FALSE(state()._switch._switchStopError);
  EXPECT_FALSE(ReconnectHold::ownerToken) << "the orphaned hold was released";
}

}  // namespace
}  // namespace korvel::app::testing
