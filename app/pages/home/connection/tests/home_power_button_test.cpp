// The power button over the real controller on the fake runner: what a press does in each
// state, when the ring is enabled, what a blocked press reports, and the kill switch's notice
// that keeps the tunnel up but always offers to stop it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;
namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

class HomePowerButtonTest : public HomeConnectionWorld {
 protected:
  // A press with the ring held down, run until the page is idle.
  void pressAndSettle() {
    state()._buttonPressed = true;
    auto pressed = press();
    tester.pump(5s);
    // Adding a server opens the location picker over the home; the user leaves it.
    pickerOpened = find::byType<ChangeLocationPage>().count() > 0;
    if (pickerOpened) {
      MyNavigator::pop(tester.element(find::byType<ChangeLocationPage>()));
      tester.pump(5s);
    }
    ASSERT_TRUE(pressed.isReady()) << "the press settles";
    if (pressed.hasError()) std::rethrow_exception(pressed.error());
  }
  // The "ui_action" events the page sent, as the diagnostic record writes them.
  std::vector<std::string> uiActions() const {
    std::vector<std::string> out;
    for (const std::string& line : logged("diagnostics")) {
      if (line.starts_with("ui_action ")) out.push_back(line);
    }
    return out;
  }
  // Connects the selected WireGuard service through the ring.
  void connectThroughTheRing() {
    pressAndSettle();
    ASSERT_EQ(state().connectState(), ConnectState::connect);
    ASSERT_EQ(MyVPN::state().activeServiceId, "wg-1");
  }
  // The last press opened the location picker.
  bool pickerOpened = false;
  ui::Finder notice() const { return find::byKey(ui::ValueKey<std::string>::make(HomePageState::kAcknowledgeStaysConnectedKey)); }
};

struct PressCase {
  std::string name;
  std::function<void(HomePowerButtonTest&, HomePageState&)> setUp;
  // A trace the press writes; empty: none expected.
  std::string trace;
  // The "ui_action" line it sends (its start); empty: none.
  std::string report;
  bool connects = false;
  std::function<void(HomePageState&)> check;
  // The press hands over to the disconnect, which releases the ring itself.
  bool stops = false;
};

TEST_F(HomePowerButtonTest, WhatAPressDoesInEachState) {
  const std::vector<PressCase> cases = {
      // Signing out empties the list and the selection, so the report names no service.
      {"signed out: the test drive's guest tap, never a connect",
       [](HomePowerButtonTest& t, HomePageState&) { t.signOutNow(); }, "",
       "ui_action action=power_button_guest reason=guest kind=wireguard", false,
       [](HomePageState& p) {
         EXPECT_FALSE(p._selectedService);
         EXPECT_TRUE(p._servicesList._services.empty());
       }},
      {"a switch while connecting: the press stops the switch",
       [](HomePowerButtonTest&, HomePageState& p) {
         p._switch._switching = true;
         p.connectState(ConnectState::connecting);
       },
       "button: stop during a switch", "", false, [](HomePageState& p) { EXPECT_TRUE(p._switch._switchStopRequested); },
       true},
      {"a switch in any other state: ignored",
       [](HomePowerButtonTest&, HomePageState& p) { p._switch._switching = true; },
       "button: tap ignored, switch in progress", "", false,
       [](HomePageState& p) { EXPECT_FALSE(p._switch._switchStopRequested); }},
      {"connecting: the press cancels the start",
       [](HomePowerButtonTest&, HomePageState& p) { p.connectState(ConnectState::connecting); }, "",
       "ui_action action=connect_cancelled reason=user_tap service_id=wg-1 kind=wireguard", false, nullptr, true},
      {"services still loading: ignored and reported",
       [](HomePowerButtonTest&, HomePageState& p) { p._servicesList._servicesLoading = true; },
       "button: tap ignored, services still loading",
       "ui_action action=power_button_blocked reason=services_loading service_id=wg-1 kind=wireguard", false, nullptr},
      {"no services: the add-service flow, no connect",
       [](HomePowerButtonTest&, HomePageState& p) {
         p._servicesList._services.clear();
         p._selectedService.reset();
       },
       "button: tap, state=disconnect", "", false, [this](HomePageState&) { EXPECT_TRUE(pickerOpened); }},
      {"no selection: the sheet opens and the reason is reported",
       [](HomePowerButtonTest&, HomePageState& p) { p._selectedService.reset(); },
       "button: cannot connect (please_select_location)",
       "ui_action action=power_button_blocked reason=please_select_location kind=wireguard", false,
       [](HomePageState& p) { EXPECT_TRUE(p._sheet._sheetOpen); }},
      {"a protocol the service cannot use: the sheet opens with the controller's reason",
       [](HomePowerButtonTest&, HomePageState& p) { p._protocol = T::openvpn; },
       "button: cannot connect (protocol_configuration_unavailable)",
       "ui_action action=power_button_blocked reason=protocol_configuration_unavailable service_id=wg-1 kind=openvpn",
       false, [](HomePageState& p) { EXPECT_TRUE(p._sheet._sheetOpen); }},
      {"disconnecting: a connect is queued behind the stop",
       [](HomePowerButtonTest&, HomePageState& p) { p.connectState(ConnectState::disconnecting); },
       "button: queuing reconnect after current disconnect completes", "", false,
       [](HomePageState& p) {
         EXPECT_TRUE(p._connectFlow._reconnectQueued);
         EXPECT_EQ(p.connectState(), ConnectState::disconnecting);
         EXPECT_FALSE(p._sheet._sheetOpen);
       }},
      {"off: a connect as the user", [](HomePowerButtonTest&, HomePageState&) {}, "button: tap, state=disconnect", "",
       true, [](HomePageState& p) { EXPECT_EQ(p.connectState(), ConnectState::connect); }},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    logs.clear();
    runner.vpn.clearCalls();
    show(wireGuard("wg-1"), T::wireguard);
    HomePageState& page = state();
    page._connectFlow._watchdogRetried = true;
    page._switch._switching = false;
    page._switch._switchStopRequested = false;
    page._connectFlow._reconnectQueued = false;
    page._sheet._sheetOpen = false;
    page.connectState(ConnectState::disconnect);
    c.setUp(*this, page);
    pressAndSettle();
    if (!c.trace.empty()) {
      EXPECT_TRUE(traced(c.trace)) << ::testing::PrintToString(traces());
    }
    if (c.report.empty()) {
      EXPECT_TRUE(uiActions().empty()) << ::testing::PrintToString(uiActions());
    } else {
      ASSERT_EQ(uiActions().size(), 1u) << ::testing::PrintToString(uiActions());
      EXPECT_EQ(uiActions().front(), c.report);
    }
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), c.connects ? 1u : 0u);
    if (!c.stops) {
      EXPECT_FALSE(page._buttonPressed) << "every branch releases the ring";
    }
    if (c.check) c.check(page);
    // The watchdog's retry is given back by every press of a signed-in user.
    if (MyAPI::accessToken) {
      EXPECT_FALSE(page._connectFlow._watchdogRetried);
    }
    page._switch._switching = false;
  }
}

TEST_F(HomePowerButtonTest, APressWhileTheServicesTunnelIsAlreadyUpAdoptsIt) {
  show(wireGuard("wg-1"), T::wireguard);
  auto up = MyVPN::connectService(state()._selectedService, T::wireguard);
  tester.pump(5s);
  ASSERT_TRUE(up.isReady() && up.value());
  HomePageState& page = state();
  ASSERT_EQ(page.connectState(), ConnectState::connect) << "the page follows the new tunnel by itself";
  // A press that lands before the page has read the tunnel's new state: the page still shows
  // off and watches nothing.
  page.connectState(ConnectState::disconnect);
  page._stopTunnelPoll();
  runner.vpn.clearCalls();
  const int operations = page._operationSeq;
  pressAndSettle();
  EXPECT_TRUE(traced("button: tunnel already up for this VPN, adopting"));
  EXPECT_EQ(page.connectState(), ConnectState::connect);
  EXPECT_EQ(page._protocol, MyVPN::state()._selectedProtocol);
  EXPECT_EQ(page._operationSeq, operations) << "no new connect";
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

// With the kill switch on the tunnel stays up through a press, but the notice that says so
// always offers the way out; with it off a press goes on to the stop.
TEST_F(HomePowerButtonTest, TheKillSwitchKeepsTheTunnelButNeverTrapsTheUser) {
  struct Case {
    std::string name;
    bool killSwitch;
    // What the user does in the notice: "ok", "stop" or "" (no notice expected).
    std::string answer;
    bool stopRequested;
  };
  const std::vector<Case> cases = {
      {"off: no notice, the press stops the tunnel", false, "", true},
      {"on, acknowledged: the tunnel stays up", true, "ok", false},
      {"on, dismissed: the tunnel stays up", true, "dismiss", false},
      {"on, stopped anyway: the press stops the tunnel", true, "stop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh controller and runner: the tunnel a case left up would be adopted by the next
    // page's launch.
    resetWorld();
    show(wireGuard("wg-1"), T::wireguard);
    connectThroughTheRing();
    setKillSwitch(c.killSwitch);
    runner.vpn.clearCalls();
    HomePageState& page = state();
    page._buttonPressed = true;
    auto pressed = press();
    tester.pump(1s);
    if (c.answer.empty()) {
      EXPECT_EQ(notice().count(), 0u);
    } else {
      ASSERT_EQ(notice().count(), 1u) << "the notice is up";
      EXPECT_EQ(find::text("connect_on_demand_disconnect_warning_title").count(), 1u);
      EXPECT_EQ(find::text("connect_on_demand_disconnect_warning_body").count(), 1u);
      EXPECT_FALSE(pressed.isReady()) << "the press waits for the notice";
      EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u) << "nothing stops while the notice is up";
      if (c.answer == "ok") tester.tap(notice());
      if (c.answer == "stop") tester.tap(find::text("tray_disconnect"));
      if (c.answer == "dismiss") tester.tapAt({2, 2});
      tester.pumpAndSettle();
      EXPECT_EQ(notice().count(), 0u) << "the notice is closed";
    }
    tester.pump(1s);
    ASSERT_TRUE(pressed.isReady());
    if (c.killSwitch) {
      EXPECT_FALSE(page._buttonPressed) << "the notice's end releases the ring";
    }
    EXPECT_EQ(traced("button: kill switch on, stopping at the user's request"), c.killSwitch && c.stopRequested);
    if (!c.stopRequested) {
      EXPECT_EQ(page.connectState(), ConnectState::connect);
      EXPECT_EQ(MyVPN::state().activeServiceId, "wg-1") << "the tunnel is still up";
      EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
    } else {
      tester.pump(5s);
      EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u) << "the runner is told to stop";
      EXPECT_EQ(page.connectState(), ConnectState::disconnect);
      EXPECT_FALSE(page._buttonPressed);
      EXPECT_FALSE(MyVPN::state().activeServiceId) << "the tunnel is down";
      EXPECT_FALSE(page._homeError);
    }
    setKillSwitch(false);
  }
}

// Every press that hands over to the disconnect takes the live tunnel down at the runner and
// leaves the ring off and released.
TEST_F(HomePowerButtonTest, APressThatStopsTakesTheTunnelDown) {
  struct Case {
    std::string name;
    std::function<void(HomePageState&)> setUp;
    std::string trace;
  };
  const std::vector<Case> cases = {
      {"connected, kill switch off", [](HomePageState&) {}, "disconnect requested, state=connect"},
      {"connecting", [](HomePageState& p) { p.connectState(ConnectState::connecting); },
       "disconnect requested, state=connecting"},
      {"a switch while connecting",
       [](HomePageState& p) {
         p._switch._switching = true;
         p.connectState(ConnectState::connecting);
       },
       "button: stop during a switch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    show(wireGuard("wg-1"), T::wireguard);
    connectThroughTheRing();
    HomePageState& page = state();
    c.setUp(page);
    logs.clear();
    runner.vpn.clearCalls();
    pressAndSettle();
    EXPECT_TRUE(traced(c.trace)) << ::testing::PrintToString(traces());
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u) << "the runner is told to stop";
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
    EXPECT_EQ(page.connectState(), ConnectState::disconnect);
    EXPECT_FALSE(page._buttonPressed) << "the ring ends released";
    EXPECT_FALSE(MyVPN::state().activeServiceId) << "the tunnel is down";
    EXPECT_FALSE(page._homeError);
    page._switch._switching = false;
  }
}

TEST_F(HomePowerButtonTest, TheRingIsEnabledWhenAPressCanDoSomething) {
  struct Case {
    std::string name;
    std::function<void(HomePowerButtonTest&, HomePageState&)> setUp;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"off with a usable selection", [](HomePowerButtonTest&, HomePageState&) {}, true},
      {"any state but off", [](HomePowerButtonTest&, HomePageState& p) { p.connectState(ConnectState::connecting); },
       true},
      {"signed out",
       [](HomePowerButtonTest& t, HomePageState& p) {
         t.signOutNow();
         p._servicesList._servicesLoading = true;
       },
       true},
      {"services loading", [](HomePowerButtonTest&, HomePageState& p) { p._servicesList._servicesLoading = true; },
       false},
      {"no services: a press opens the add-service flow",
       [](HomePowerButtonTest&, HomePageState& p) {
         p._servicesList._services.clear();
         p._selectedService.reset();
       },
       true},
      {"no selection", [](HomePowerButtonTest&, HomePageState& p) { p._selectedService.reset(); }, false},
      {"a protocol the service cannot use", [](HomePowerButtonTest&, HomePageState& p) { p._protocol = T::openvpn; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(wireGuard("wg-1"), T::wireguard);
    c.setUp(*this, state());
    EXPECT_EQ(state()._isMainActionEnabled(), c.enabled);
  }
}

}  // namespace
}  // namespace korvel::app::testing
