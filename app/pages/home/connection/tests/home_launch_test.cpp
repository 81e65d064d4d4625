// Launch restore and the status check, on virtual time over the real controller and the fake
// runner: a tunnel an earlier run left up is adopted, the launch connects only for a wish, an
// update or the kill switch, and every re-read follows the tunnel.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/update/app_updater.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

class HomeLaunchTest : public HomeConnectionWorld {
 protected:
  std::vector<std::string> launchTraces() const {
    std::vector<std::string> out;
    for (const std::string& line : traces()) {
      if (line.starts_with("launch: ")) out.push_back(line);
    }
    return out;
  }
  bool pollPending() {
    return state()._liveTunnel._tunnelPollTimer && state()._liveTunnel._tunnelPollTimer->isActive();
  }
  // Shows a fresh page with svc-1 (WireGuard) listed, signed in or out, and lets the launch
  // its mount started run to its end.
  void launch(bool signedIn = true) {
    if (signedIn) {
      openPage();
    } else {
      tester.pumpWidget(toolkit::ui::SizedBox::create({}));
      tester.idle();
      signOut();
      listed = wireGuard("svc-1");
      served = {listed};
      MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
      mount(/*animated=*/false);
    }
    advance(30s);
  }
};

TEST_F(HomeLaunchTest, ATunnelAnEarlierRunLeftUpIsAdoptedAndBecomesTheWish) {
  // The earlier run's WireGuard tunnel still runs; this run holds no driver of it.
  settle(prefs()->setString(MyVPN::kActiveServiceIdKey, "svc-1"));
  settle(prefs()->setString(MyVPN::kActiveProtocolKey, "wireguard"));
  runner.vpn.setWireguardService(ServiceState::running);
  runner.bridge.engineState = 2;
  runner.bridge.activeProtocol = "wireguard";
  ASSERT_FALSE(MyVPN::state().activeProtocol);
  ASSERT_FALSE(VpnDesiredState::wanted());

  // The page's mount starts the launch.
  launch();
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  EXPECT_EQ(VpnDesiredState::sessionWish(), (VpnWish{VPNProtocolType::wireguard, "svc-1"}));
  EXPECT_TRUE(pollPending());
  EXPECT_EQ(state()._tunnelHealthWatchdog().session(), 1);
  EXPECT_TRUE(launchTraces().empty()) << "nothing is connected for a tunnel that is up";
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
}

struct LaunchCase {
  const char* name;
  bool signedIn;
  std::optional<std::string> wishedService;
  bool killSwitch;
  std::optional<time::Duration> updateMarkAge;  // negative: dated in the future
  std::vector<std::string> traces;
  const char* wishedProtocol = "wireguard";
  // A full services list that no longer holds the wished service drops the wish; the launch
  // itself never does.
  bool wishKept = true;
};

TEST_F(HomeLaunchTest, TheLaunchConnectsOnlyForAWishAnUpdateOrTheKillSwitch) {
  const std::vector<LaunchCase> cases = {
      {"signed out", false, "svc-1", true, 60s, {}},
      {"kill switch on", true, std::nullopt, true, std::nullopt,
       {"launch: On Demand on and no tunnel, auto-connecting wireguard"}},
      {"recent update", true, std::nullopt, false, 100s, {"launch: reconnecting after an in-app update (wireguard)"}},
      {"update mark too old", true, std::nullopt, false, 1000s, {}},
      {"update mark in the future", true, std::nullopt, false, -60s, {}},
      {"remembered wish", true, "svc-1", false, std::nullopt,
       {"launch: restoring wireguard on svc-1: stopped without the customer"}},
      {"wish for a service no longer listed", true, "svc-9", false, std::nullopt, {}, "wireguard", false},
      {"wish for a protocol the service carries no configuration for", true, "svc-1", false, std::nullopt, {},
       "openvpn"},
      {"nothing to restore", true, std::nullopt, false, std::nullopt, {}},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetWorld();
    std::shared_ptr<Preferences> store = prefs();
    for (const std::string& key : store->getKeys()) settle(store->remove(key));
    if (c.wishedService) {
      settle(store->setString(VpnDesiredState::kServiceIdKey, *c.wishedService));
      settle(store->setString(VpnDesiredState::kProtocolKey, c.wishedProtocol));
    }
    settle(store->setBool(KillSwitchSettings::kEnabledKey, c.killSwitch));
    if (c.updateMarkAge) {
      const std::int64_t marked = time::toUnixMillis(tester.clock().wallNow() - *c.updateMarkAge);
      settle(store->setInt(AppUpdater::kReconnectMarkKey, marked));
    }
    // The launch runs as the page is mounted, signed in or not.
    launch(c.signedIn);
    EXPECT_EQ(launchTraces(), c.traces);
    // A launch connect is a real connect of the selected service; every other launch stays off.
    const bool connects = !c.traces.empty();
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), connects ? 1u : 0u);
    EXPECT_EQ(state().connectState(), connects ? ConnectState::connect : ConnectState::disconnect);
    EXPECT_EQ(MyVPN::state().activeServiceId, connects ? std::optional<std::string>("svc-1") : std::nullopt);
    if (c.signedIn) {
      EXPECT_FALSE(store->containsKey(AppUpdater::kReconnectMarkKey)) << "the mark is consumed either way";
    }
    if (c.wishedService) {
      EXPECT_EQ(store->getString(VpnDesiredState::kServiceIdKey),
                c.wishKept ? c.wishedService : std::optional<std::string>())
          << "the wish stays remembered unless the account no longer lists its service";
    }
  }
}

TEST_F(HomeLaunchTest, EveryStatusReReadFollowsTheTunnel) {
  openPage();
  raiseTunnel(ConnectState::disconnect);
  ASSERT_TRUE(VpnDesiredState::wanted());

  // The controller's tunnel is up: the page follows it and watches its health once.
  settle(state()._checkInitialVpnStatus());
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_TRUE(pollPending());
  const int session = state()._tunnelHealthWatchdog().session();
  settle(state()._checkInitialVpnStatus());
  EXPECT_EQ(state()._tunnelHealthWatchdog().session(), session) << "no second health watch while a poll is pending";

  // The tunnel died without the app: off, a disconnect for the trouble-shooter, and the wish
  // is taken as the customer's stop.
  logs.clear();
  tunnelIs(ServiceState::absent);
  settle(state()._checkInitialVpnStatus());
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_TRUE(logs.containsFragment("[autofix] disconnected service=svc-1"));
  EXPECT_TRUE(traced("auto resume: the VPN is off and the app did not stop it"));
  EXPECT_FALSE(VpnDesiredState::wanted());
}

TEST_F(HomeLaunchTest, AStatusReadThatWentStaleMeanwhileChangesNothing) {
  openPage();
  raiseTunnel(ConnectState::disconnect);
  runner.vpn.script("wireguardStatus", {Reply::hold()});
  toolkit::async::Future<void> check = state()._checkInitialVpnStatus();
  tester.executor().runUntilIdle();
  std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardStatus");
  ASSERT_TRUE(held);
  // A user action while the status is read.
  ++state()._operationSeq;
  held->release();
  settle(check);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_FALSE(pollPending());
}

// A read that began before the controller's tunnel changed answers for the tunnel that was:
// the read the change started is the one the page follows, whichever answers last.
TEST_F(HomeLaunchTest, AReadOfTheTunnelBeforeItCameUpDoesNotTakeItDownAfterwards) {
  openPage();
  ASSERT_EQ(state().connectState(), ConnectState::disconnect);
  runner.vpn.script("wireguardStatus", {Reply::hold()});
  toolkit::async::Future<void> early = state()._checkInitialVpnStatus();
  tester.executor().runUntilIdle();
  std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardStatus");
  ASSERT_TRUE(held);

  // The tunnel comes up meanwhile (a connect from the control channel) and the controller
  // says so: the read that starts then finds it up.
  tunnelIs(ServiceState::running);
  MyVPN::connectionRevision().raise();
  advance(1s);
  ASSERT_EQ(state().connectState(), ConnectState::connect);

  logs.clear();
  held->complete(toolkit::channels::EncodableValue(std::string("disconnected")));
  settle(early);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_FALSE(logs.containsFragment("[autofix] disconnected")) << "no trouble-shooting for a tunnel that runs";
  EXPECT_FALSE(traced("auto resume: the VPN is off and the app did not stop it"));
}

TEST_F(HomeLaunchTest, ATunnelUpForAnotherListedServiceSelectsThatService) {
  openPage("svc-1");
  raiseTunnel(ConnectState::disconnect);
  const ActiveServicePtr other = wireGuard("svc-2");
  state()._servicesList._services = {other, listed};
  state()._selectedService = other;
  settle(state()._checkInitialVpnStatus());
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  ASSERT_TRUE(state()._selectedService);
  EXPECT_EQ(state()._selectedService->id(), "svc-1");
  EXPECT_TRUE(traced("tunnel up for svc-1 without a tap, ticking it instead of svc-2"));
}

TEST_F(HomeLaunchTest, ATunnelFoundConnectingIsWatchedUntilItSettles) {
  openPage();
  raiseTunnel(ConnectState::disconnect);
  tunnelIs(ServiceState::startPending);
  settle(state()._checkInitialVpnStatus());
  EXPECT_EQ(state().connectState(), ConnectState::connecting);
  EXPECT_TRUE(state()._connectFlow._connectWaitRunning) << "the connecting watchdog is armed";
  tunnelIs(ServiceState::running);
  advance(1s);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_FALSE(state()._connectFlow._connectWaitRunning);
}

TEST_F(HomeLaunchTest, ATunnelTheAppStoppedItselfKeepsItsWishWhenItIsFoundOff) {
  openPage();
  raiseTunnel();
  settle(state()._checkInitialVpnStatus());
  ASSERT_EQ(state().connectState(), ConnectState::connect);
  // The app's own stop (not the customer's) marks the wish resumable; the tunnel then reads
  // off, but the page still shows on.
  VpnDesiredState::markSessionResumeEligible();
  tunnelIs(ServiceState::absent);
  settle(state()._checkInitialVpnStatus());
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_TRUE(VpnDesiredState::wanted());
  EXPECT_FALSE(traced("auto resume: the VPN is off"));
}

}  // namespace
}  // namespace korvel::app::testing
