// The assistant's device actions through the real connection controller on the fake runner,
// with the home page mounted: a connect and a disconnect confirmed by the tunnel's state, a
// disconnect whose confirmation another connect overtakes, a connect for a service that is not
// there, and a protocol switch through the page's own handler within its 240 s.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/assistant/device/zel_client_state.h"
#include "app/features/assistant/device/zel_device_performs.h"
#include "app/features/assistant/zel_controller.h"
#include "app/pages/home/connection/tests/home_connection_world.h"
#include "lib/time/iso8601.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::Reply;

// Every test drives the real run functions against one controller, zel, which lives as long as the
// fixture.
class ZelDeviceRunnerTest : public HomeConnectionWorld {
 protected:
  // Builds a pending action through the same JSON parsing a served one needs. The id counts up,
  // act-1 then act-2, so two actions in one test stay apart, and the expiry lies an hour ahead of
  // the tester's wall clock, well beyond the 240 s a protocol switch may take.
  ZelActionPtr deviceAction(std::string_view kind, json::Json parameters = json::Json::object()) {
    return ZelAction::fromJson(json::Json{{"id", "act-" + std::to_string(++_made)},
                                          {"kind", std::string(kind)},
                                          {"title", "t"},
                                          {"description", ""},
                                          {"status", "pending"},
                                          {"requires_confirmation", false},
                                          {"parameters", std::move(parameters)},
                                          {"expires_at", time::formatIso8601(tester.clock().wallNow() + 1h)},
                                          {"result", nullptr}});
  }
  // Asks the connection controller rather than the fake runner, and keeps an unknown status
  // unknown, so that a failed read cannot pass for a disconnected tunnel.
  ConnectionStatus tunnel() {
    VpnStatusOptions options{.preserveUnknown = true};
    return settle(MyVPN::status(std::move(options)));
  }
  // Reads the status the controller shows for the action, since the outcome is judged by that and
  // not by the object the test built.
  std::string shown(const ZelActionPtr& a) const { return zel.shownAction(a)->status; }

  ZelController zel;
  bool panelPresent = true;
  // The flag is read at each call, so a test can close the panel by clearing panelPresent before
  // or during a run.
  std::function<bool()> panel = [this] { return panelPresent; };
  int _made = 0;
};

// Success needs both halves: the connect itself and the poll that then reads connected.
TEST_F(ZelDeviceRunnerTest, AConnectActionIsDoneWhenTheTunnelIsSeenUp) {
  openPage();
  ASSERT_EQ(tunnel(), ConnectionStatus::disconnected);
  const ZelActionPtr a = deviceAction(zel_kind::appVpnConnect, {{"service_id", "svc-1"}});
  EXPECT_TRUE(settle(runZelVpnAction(zel, a, panel)));
  EXPECT_EQ(tunnel(), ConnectionStatus::connected);
  EXPECT_EQ(MyVPN::state().activeServiceId, std::optional<std::string>("svc-1"));
  EXPECT_EQ(shown(a), "completed");
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "the apply attempt was finished";
  EXPECT_FALSE(zel.busy());
}

TEST_F(ZelDeviceRunnerTest, AConnectForAServiceThatIsNotThereFailsWithoutTouchingTheTunnel) {
  openPage();
  // Forgets the calls made while the page opened, so the counts below belong to the action alone.
  runner.vpn.clearCalls();
  // The id is a JSON number on purpose. It has to count as a named service: if it were taken as
  // absent, connectPerform would pick the first connectable service of the list and the tunnel
  // would come up.
  const ZelActionPtr a = deviceAction(zel_kind::appVpnConnect, {{"service_id", 42}});
  EXPECT_FALSE(settle(runZelVpnAction(zel, a, panel)));
  EXPECT_EQ(shown(a), "failed");
  EXPECT_EQ(zel.errorKey(), std::optional<std::string>("zel_vpn_action_failed"));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  // Only an action that names no service, or one starting with "free:", may fall back to the saved
  // free configuration.
  EXPECT_EQ(backend->requestCount("POST", ApiEndpoint::current() + "/free-vpn/session"), 0u) << "no free allocation";
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

// Exactly one native disconnect is expected: the confirmation poll reads the status and must not
// stop the tunnel again.
TEST_F(ZelDeviceRunnerTest, ADisconnectActionIsDoneWhenTheTunnelIsSeenDown) {
  tunnelUp();
  const ZelActionPtr a = deviceAction(zel_kind::appVpnDisconnect);
  EXPECT_TRUE(settle(runZelVpnAction(zel, a, panel)));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(tunnel(), ConnectionStatus::disconnected);
  EXPECT_EQ(shown(a), "completed");
}

TEST_F(ZelDeviceRunnerTest, ADisconnectOvertakenByANewConnectIsNotConfirmed) {
  tunnelUp();
  // Holding the native reply keeps disconnectPerform waiting after it has noted the intent
  // revision, which opens the window for the reconnect.
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  const ZelActionPtr a = deviceAction(zel_kind::appVpnDisconnect);
  toolkit::async::Future<bool> running = runZelVpnAction(zel, a, panel).future();
  std::optional<korvel::testing::fakes::HeldCall> held = awaitHeld("wireguardDisconnect");
  ASSERT_TRUE(held);
  // The order matters here: the reconnect has to be requested while the disconnect is still held.
  // It changes the intent revision, so once the call is released the confirmation test no longer
  // holds and the action fails, whatever state the tunnel is in.
  toolkit::async::Future<bool> reconnect = MyVPN::connectService(listed, VPNProtocolType::wireguard);
  held->release();
  EXPECT_FALSE(settle(running));
  settle(reconnect);
  EXPECT_EQ(shown(a), "failed");
}

TEST_F(ZelDeviceRunnerTest, AClosedPanelOrASignOutLeavesNothingShown) {
  openPage();
  // The panel is gone before the run begins, so runZelVpnAction returns before it hands the action
  // to the controller. That is why the status stays pending rather than failed and no error key is
  // set.
  panelPresent = false;
  const ZelActionPtr a = deviceAction(zel_kind::appVpnConnect);
  EXPECT_FALSE(settle(runZelVpnAction(zel, a, panel)));
  EXPECT_EQ(shown(a), "pending");
  EXPECT_FALSE(zel.errorKey());
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

TEST_F(ZelDeviceRunnerTest, AProtocolSwitchGoesThroughThePageAndIsConfirmedWithinItsBudget) {
  const ActiveServicePtr other = wireGuard("svc-2");
  listed = wireGuard("svc-1");
  // The protocol stays the same and only the service changes, from svc-1 to svc-2, so the run has
  // to act on the service named in the action.
  MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
  show(listed, VPNProtocolType::wireguard, {other});
  const ZelActionPtr a = deviceAction(zel_kind::appSetProtocol, {{"protocol", "wireguard"}, {"service_id", "svc-2"}});
  const time::MonoTime start = tester.clock().now();
  EXPECT_TRUE(settle(runZelProtocolAction(zel, a, panel), 240s));
  EXPECT_LT(tester.clock().now() - start, 240s);
  // The page's own selection has moved, which shows that its handler did the switch and not a
  // direct connect.
  EXPECT_EQ(state()._selectedServiceIdForZel(), "svc-2");
  EXPECT_EQ(tunnel(), ConnectionStatus::connected);
  EXPECT_EQ(MyVPN::state().activeServiceId, std::optional<std::string>("svc-2"));
  EXPECT_EQ(shown(a), "completed");
}

// Each case stops at a different step of switchSteps: svc-9 is missing from the loaded list,
// openvpn is refused by the availability test for svc-1, and without a page there is no handler to
// call.
TEST_F(ZelDeviceRunnerTest, AProtocolSwitchFailsWithTheKeyOfItsOutcome) {
  struct Case {
    std::string name;
    json::Json parameters;
    bool unmount;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"a service not among the account's", {{"protocol", "wireguard"}, {"service_id", "svc-9"}}, false,
       "zel_service_unavailable"},
      {"a protocol the service has no configuration for", {{"protocol", "openvpn"}, {"service_id", "svc-1"}}, false,
       "zel_protocol_unavailable"},
      {"no home page to switch on", {{"protocol", "wireguard"}, {"service_id", "svc-1"}}, true,
       "zel_protocol_switch_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The world is rebuilt for each case while zel lives on. Each case expects another key than
    // the one before it, so a key left over from the previous case cannot make it pass.
    resetWorld();
    openPage();
    if (c.unmount) {
      // Replacing the widget tree takes the page away, and idling lets its teardown finish before
      // the action looks for the page's handler.
      tester.pumpWidget(toolkit::ui::SizedBox::create({}));
      tester.idle();
    }
    const ZelActionPtr a = deviceAction(zel_kind::appSetProtocol, c.parameters);
    EXPECT_FALSE(settle(runZelProtocolAction(zel, a, panel), 240s));
    EXPECT_EQ(zel.errorKey(), std::optional<std::string>(c.key));
    EXPECT_EQ(shown(a), "failed");
  }
}

TEST_F(ZelDeviceRunnerTest, TheClientStateTellsHowTheTunnelStands) {
  openPage();
  const std::optional<json::Json> down = settle(zelClientStateProvider()());
  ASSERT_TRUE(down);
  EXPECT_EQ((*down)["vpn"], "disconnected");
  EXPECT_EQ((*down)["protocol"], "wireguard");
  // Without an active service the key is left out altogether, not sent as null.
  EXPECT_FALSE(down->contains("service_id"));

  raiseTunnel();
  const std::optional<json::Json> up = settle(zelClientStateProvider()());
  ASSERT_TRUE(up);
  // The whole object is compared, so a leftover entry of a local connect failure would also fail
  // the test.
  EXPECT_EQ(*up, (json::Json{{"vpn", "connected"}, {"protocol", "wireguard"}, {"service_id", "svc-1"}}));
}

}  // namespace
}  // namespace korvel::app::testing
