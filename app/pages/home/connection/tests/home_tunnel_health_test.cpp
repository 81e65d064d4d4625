// Health checks of a connected tunnel, on virtual time over the real controller on the fake
// runner: a tunnel with traffic is left alone, a dead one is recovered silently (a stop and a
// fresh connect) and given up on when the recovery's tunnel is dead too, the Russia rule
// switches to Draxo only where the network country says Russia, a device without a network
// spares the tunnel, and the poll's cadence.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/pages/home/connection/tests/home_health_world.h"
#include "app/services/network_events/network_wake_watch.h"
#include "app/services/quality/tunnel/tunnel_network_check.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

using HomeTunnelHealthTest = HomeHealthWorld;

TEST_F(HomeTunnelHealthTest, ATunnelWithTrafficIsLeftAloneAndRecordedAlive) {
  connectedTunnel();
  trafficFlows(true);
  settle(state()._verifyTunnelHealth());
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_TRUE(loggedLine("autofix", "traffic wireguard service=svc-1 seen"));
  EXPECT_EQ(eventCount("tunnel_no_traffic"), 0u);
}

TEST_F(HomeTunnelHealthTest, ADeadTunnelIsRecoveredSilentlyThenGivenUpWhenTheRecoveryIsDeadToo) {
  connectedTunnel();
  trafficFlows(false);
  toolkit::async::Future<void> check = state()._verifyTunnelHealth().future();
  settle(check);
  EXPECT_TRUE(traced("tunnel health: connected but no traffic — reconnecting (dead)"));
  EXPECT_EQ(eventCount("tunnel_no_traffic service_id=svc-1 protocol=wireguard action=reconnect trigger=dead"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_GE(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect) << "the recovery brought the tunnel back";
  EXPECT_FALSE(state()._health._tunnelHealthInRecovery);
  EXPECT_TRUE(loggedLine("autofix", "traffic wireguard service=svc-1 tunnel_dead"));

  // The tunnel the recovery brought back checks itself after connecting, and is dead too.
  advance(15s);
  EXPECT_TRUE(traced("tunnel health: still no traffic after a reconnect"));
  EXPECT_EQ(eventCount("action=gave_up next_retry_sec=120"), 1u);
  EXPECT_TRUE(loggedLine("autofix", "gave up wireguard service=svc-1"));
  EXPECT_TRUE(shows("tunnel_dead_gave_up"));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u) << "a give-up stops nothing";

  // The notice goes after 12 s; a later give-up with no traffic seen since shows none.
  advance(13s);
  EXPECT_FALSE(shows("tunnel_dead_gave_up"));
  settle(state()._checkTunnelHealth(/*settle=*/false));
  EXPECT_EQ(eventCount("action=gave_up"), 2u);
  tester.pump();
  EXPECT_FALSE(shows("tunnel_dead_gave_up"));

  // After the retry time the watchdog reconnects again, and traffic clears the record.
  trafficFlows(true);
  advance(120s);
  settle(state()._checkTunnelHealth(false));
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::none);
}

TEST_F(HomeTunnelHealthTest, ANetworkChangesCheckIsFinishedWithTheVerdictAndActionOfItsHealthCheck) {
  connectedTunnel();
  trafficFlows(false);
  NetworkWakeWatch::instance().publish(NetworkWakeReason::networkChanged, 0s);
  tester.executor().runUntilIdle();
  ASSERT_TRUE(state()._reactions._tunnelNetworkCheck);
  const std::shared_ptr<TunnelNetworkCheck> check = state()._reactions._tunnelNetworkCheck;
  for (int second = 0; second < 60 && !check->finished(); ++second) advance(1s);
  ASSERT_TRUE(check->finished());
  EXPECT_EQ(check->result(), "dead");
  EXPECT_FALSE(check->skipped());
  EXPECT_TRUE(loggedLine("tunnel_network_check", "trigger=network_change result=dead action=reconnect"));
  // The change's own reconnect carries its reason.
  EXPECT_TRUE(traced("tunnel health: connected but no traffic — reconnecting (network_change)"));
}

TEST_F(HomeTunnelHealthTest, TheRecoveringNoticeShowsDuringTheSilentReconnect) {
  connectedTunnel();
  trafficFlows(false);
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  toolkit::async::Future<void> check = state()._verifyTunnelHealth().future();
  ASSERT_TRUE(awaitHeld("wireguardConnect", 60s));
  EXPECT_TRUE(state()._health._tunnelHealthInRecovery) << "the tray shows busy meanwhile";
  EXPECT_TRUE(shows("tunnel_dead_recovering"));
  EXPECT_FALSE(check.isReady());
}

struct RussiaCase {
  const char* name;
  const char* networkCountry;  // "" while unknown
  const char* language;
  bool switches;
  bool offers;
};

TEST_F(HomeTunnelHealthTest, TheRussiaRuleSwitchesOnlyWhenTheNetworkCountrySaysRussia) {
  const RussiaCase cases[] = {
      {"network country RU", "RU", "en", true, false},
      {"network country RU, Russian UI", "RU", "ru", true, false},
      {"only the UI language says Russia", "", "ru", false, true},
      {"network country elsewhere, Russian UI", "DE", "ru", false, false},
      {"neither", "", "en", false, false},
  };
  for (const RussiaCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetWorld();
    RussiaProtocolPolicy::instance().forgetNetworkCountry();
    if (*c.networkCountry) settle(RussiaProtocolPolicy::instance().recordNetworkCountry(c.networkCountry));
    connectedTunnel(c.language);
    trafficFlows(false);
    runner.vpn.script("wireguardConnect", {Reply::hold()});
    toolkit::async::Future<void> check = state()._checkTunnelHealth(/*settle=*/false).future();
    advance(10s);
    EXPECT_EQ(traced("from Russia — back to DRAXO"), c.switches);
    EXPECT_EQ(eventCount("action=switch_draxo"), c.switches ? 1u : 0u);
    EXPECT_EQ(traced("reconnecting (dead)"), !c.switches) << "the recovery runs unless the tunnel is switched";
    EXPECT_EQ(shows("ru_protocol_no_traffic_offer"), c.offers);
    EXPECT_EQ(shows("ru_protocol_warning_switch_draxo"), c.offers) << "the offer's button";
    EXPECT_EQ(shows("tunnel_dead_recovering"), !c.switches && !c.offers);
    if (std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect")) {
      held->release();
    }
    settle(check);
  }
}

TEST_F(HomeTunnelHealthTest, ARecoveryThatCannotBringTheTunnelBackLeavesItOffWithTheHomeError) {
  connectedTunnel();
  trafficFlows(false);
  runner.vpn.script("wireguardConnect", {Reply::error("START_FAILED", "the service did not start"),
                                         Reply::error("START_FAILED", "the service did not start")});
  // Looked at as the recovery ends: the stop was the app's, so the wish stands and the
  // auto-resume may try again on a later tick.
  settle(state()._checkTunnelHealth(/*settle=*/false));
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_FALSE(state()._health._tunnelHealthInRecovery);
  EXPECT_FALSE(traced("auto resume:")) << "no resume while the recovery owned the tunnel";
  // The switch hold was in force: one more attempt under it, then the verdict.
  EXPECT_TRUE(traced("tunnel health: the recovery did not start — one more attempt under the hold"));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 2u);
  EXPECT_TRUE(traced("tunnel health: the recovery failed twice — VPN off"));
  EXPECT_EQ(state()._homeError, "connection_check_verdict_tunnel_not_up");
}

TEST_F(HomeTunnelHealthTest, ADeviceWithoutAnAddressOutsideTheVpnSparesTheTunnel) {
  connectedTunnel();
  deviceWithoutAddress();
  trafficFlows(false);
  settle(state()._checkTunnelHealth(false));
  settle(state()._checkTunnelHealth(false));
  EXPECT_EQ(tracedCount("device network: no_address, sparing the tunnel (tunnel_health)"), 2u);
  EXPECT_EQ(eventCount("tunnel_spared_offline service_id=svc-1 protocol=wireguard device_offline=no_address"), 1u)
      << "one event per spell";
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(eventCount("tunnel_no_traffic"), 0u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);

  // Seen back online, a new spell is reported again.
  deviceOnline();
  EXPECT_TRUE(settle(state()._deviceHasNetwork("tunnel_health")));
  deviceWithoutAddress();
  settle(state()._checkTunnelHealth(false));
  EXPECT_EQ(eventCount("tunnel_spared_offline"), 2u);
}

TEST_F(HomeTunnelHealthTest, ADeadVerdictForAnotherServiceThanTheSelectedOneWaits) {
  connectedTunnel();
  trafficFlows(false);
  state()._selectedService = wireGuardWithDraxo("svc-2");
  state()._servicesList._services.push_back(state()._selectedService);
  settle(state()._checkTunnelHealth(false));
  EXPECT_TRUE(traced("tunnel health: waiting for the matching service before recovery"));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
}

TEST_F(HomeTunnelHealthTest, ThePollChecksBetweenTwoAndThreeMinutesAndSkipsARunningConnect) {
  connectedTunnel();
  trafficFlows(true);
  state()._startTunnelPoll();
  advance(119s);
  EXPECT_FALSE(loggedLine("autofix", "traffic wireguard"));
  advance(62s);
  EXPECT_TRUE(loggedLine("autofix", "traffic wireguard service=svc-1 seen"));
  EXPECT_TRUE(state()._liveTunnel._tunnelPollTimer && state()._liveTunnel._tunnelPollTimer->isActive())
      << "each tick re-arms first";

  logs.clear();
  state()._connectFlow._connectCallRunning = true;
  advance(181s);
  EXPECT_FALSE(loggedLine("autofix", "traffic wireguard"));
  EXPECT_TRUE(state()._liveTunnel._tunnelPollTimer->isActive());
  state()._connectFlow._connectCallRunning = false;
  state()._stopTunnelPoll();
}

}  // namespace
}  // namespace korvel::app::testing
