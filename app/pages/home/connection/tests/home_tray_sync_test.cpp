// The desktop tray and the button's resync, on virtual time over the real controller and the
// fake runner: what the tray is told, which of its actions press the button, and the button
// put in line with the tunnel after a switch.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/pages/home/home_tray_actions.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

using HomeTraySyncTest = HomeConnectionWorld;

// Builds tray views from hand-set page and controller state, sends tray action names to the page,
// and resyncs the button with the tunnel the fake runner reports. The page computes the view from
// its services, error and connect state and hands it to the shared tray on a build. Tray actions
// travel the other way and end in runner calls, so call counts show which ones took effect. Much
// of the state is assigned directly, without a rebuild, so a test that reads the shared tray must
// first force a frame.
TEST_F(HomeTraySyncTest, WithNoServicesTheTrayShowsNoLocationAndTheDefaultProtocol) {
  openPage();
  state()._servicesList._services.clear();
  state()._selectedService.reset();
  state()._protocol = VPNProtocolType::korvelDraxo;
  const DesktopTrayView view = state()._desktopTrayView("en");
  EXPECT_EQ(view.location, "");
  EXPECT_EQ(view.protocol, "KorvelVPN DRAXO");
  EXPECT_TRUE(view.signedIn);
  EXPECT_FALSE(view.busy);
  EXPECT_FALSE(view.errorShown);
}

// The active service id decides the location, not the listed service: the tunnel is said to run
// svc-2 while svc-1 is the one listed. "Berlin 2" is shown as "Berlin", without its number.
TEST_F(HomeTraySyncTest, TheTrayFollowsTheServiceTheTunnelRunsAndThePagesState) {
  listed = wireGuard("svc-1");
  const ActiveServicePtr berlin = service(R"({"id":"svc-2","location":"Berlin 2","protocol_id":"wireguard"})");
  MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
  show(listed, VPNProtocolType::wireguard, {berlin});
  MyVPN::state().activeServiceId = "svc-2";
  state().connectState(ConnectState::connecting);
  state()._homeError = "some error";
  DesktopTrayView view = state()._desktopTrayView("en");
  EXPECT_EQ(view.location, "Berlin");
  EXPECT_EQ(view.protocol, "WireGuard");
  EXPECT_TRUE(view.busy);
  EXPECT_TRUE(view.errorShown);
  EXPECT_FALSE(view.recovering);

  state().connectState(ConnectState::connect);
  // Recovery has its own flag in the view: with the button back at connect, busy is false while
  // recovering is true.
  state()._health._tunnelHealthInRecovery = true;
  view = state()._desktopTrayView("en");
  EXPECT_FALSE(view.busy);
  EXPECT_TRUE(view.recovering);
  MyVPN::state().activeServiceId.reset();
}

TEST_F(HomeTraySyncTest, EveryBuildTellsTheTray) {
  openPage();
  state()._homeError = "shown";
  // The error was assigned directly, so this empty update requests the build and the pump draws
  // it; only then does the shared tray hold the new view.
  state().update({});
  tester.pump();
  const DesktopTrayView& view = DesktopTray::instance().view();
  EXPECT_EQ(view.protocol, "WireGuard");
  EXPECT_TRUE(view.errorShown);
  EXPECT_TRUE(view.signedIn);
  EXPECT_TRUE(view.actionEnabled);
}

TEST_F(HomeTraySyncTest, StaleTrayEntriesDoNothingAndAStopEntryStopsTheTunnel) {
  tunnelUp();
  settle(HomeTrayActions::trayAction("vpn_connect"));
  settle(HomeTrayActions::trayAction("vpn_cancel"));
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);

  settle(HomeTrayActions::trayAction("vpn_disconnect"));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);

  // Off: a stop entry does nothing, a connect entry connects.
  settle(HomeTrayActions::trayAction("vpn_disconnect"));
  // Call counts add up over the test, so a count still at 1 means the second stop entry never
  // reached the runner.
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  settle(HomeTrayActions::trayAction("vpn_connect"));
  advance(5s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeTraySyncTest, TheResyncPutsTheButtonInLineWithTheTunnel) {
  tunnelUp();
  state().connectState(ConnectState::disconnect);
  settle(state()._resyncButtonWithTunnel(nullptr));
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  // The trace names the button as the resync found it, which is why it says disconnect although
  // the button now shows connect.
  EXPECT_EQ(tracedCount("switch done: tunnel=connected, button=disconnect"), 1u);

  // A caller that is no longer current changes nothing.
  logs.clear();
  state().connectState(ConnectState::disconnect);
  settle(state()._resyncButtonWithTunnel([] { return false; }));
  // The tunnel is still up, so a resync that ignored its caller's check would have moved the
  // button to connect here.
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_FALSE(traced("switch done"));

  // Nor one whose selection moved while it read the tunnel.
  bool moved = false;
  // The flag is captured by reference so that the flip on the next line reaches a resync already
  // created; a copy would go on answering true.
  auto resync = state()._resyncButtonWithTunnel([&moved] { return !moved; });
  moved = true;
  settle(std::move(resync));
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
}

TEST_F(HomeTraySyncTest, ARunningConnectCallKeepsTheButtonConnecting) {
  openPage();
  state()._connectFlow._connectCallRunning = true;
  // While a connect call runs, disconnected and disconnecting are both shown as connecting;
  // connected still comes through as connect.
  EXPECT_EQ(state()._displayedTunnelState(ConnectionStatus::disconnected), ConnectState::connecting);
  EXPECT_EQ(state()._displayedTunnelState(ConnectionStatus::disconnecting), ConnectState::connecting);
  EXPECT_EQ(state()._displayedTunnelState(ConnectionStatus::connected), ConnectState::connect);
  // A call that is no longer the latest connect does not hold the button.
  state()._connectFlow._connectAttemptCurrent = [] { return false; };
  EXPECT_EQ(state()._displayedTunnelState(ConnectionStatus::disconnected), ConnectState::disconnect);
  state()._connectFlow._connectAttemptCurrent = nullptr;
  state()._connectFlow._connectCallRunning = false;
  EXPECT_EQ(state()._displayedTunnelState(ConnectionStatus::disconnecting), ConnectState::disconnecting);
  // An unknown status says nothing about the tunnel, so the button keeps whatever it shows.
  EXPECT_EQ(state()._displayedTunnelState(ConnectionStatus::unknown), state().connectState());
}

}  // namespace
}  // namespace korvel::app::testing
