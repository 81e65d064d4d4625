// The home page's protocol rules, on the page over the real controller and the fake runner:
// which protocols a service offers (Draxo-only services, split services pinned to Draxo), the
// protocol the page holds after a sync, the automatic-change report, a switch with the tunnel
// down and up, the stop-failed error's life, the user's pick (ignored, the split notice, the
// Russia warning) and the reason a connect is blocked.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/local_stores/russia_protocol_policy.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;
namespace find = toolkit::ui::find;

// Cases write page and controller fields directly, call one rule, and read the outcome from the
// fields, the logs and the fake runner's call counts. Fields set by hand have no real switch or
// tunnel behind them, so several cases put them back before they end.
class HomeProtocolRulesTest : public HomeConnectionWorld {
 protected:
  // The policy is one per process: no case leaves a network country to the next.
  ~HomeProtocolRulesTest() override { RussiaProtocolPolicy::instance() = RussiaProtocolPolicy(); }
  // A service offering Draxo and WireGuard, with extra JSON members.
  static ActiveServicePtr both(const std::string& id, const std::string& extra = "") {
    // The record's own protocol is WireGuard, with a profile, while Draxo is listed beside it. A
    // result of Draxo therefore comes from a rule and not from the record's protocol_id. A
    // non-empty extra has to begin with a comma.
    return service(
        R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" + base64Of(kWireGuardProfile) +
        R"(","configuration_summary":true)" + extra +
        R"(,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})");
  }
  // The page as show() sets it up, under texts of `language` (no texts of their own: every
  // key reads as itself), so that the page's UI language is `language`.
  void showInLanguage(const ActiveServicePtr& selected, VPNProtocolType protocol, const std::string& language) {
    // An empty box takes the place of whatever was mounted, so the page below is built anew
    // although navKey and pageKey are used again.
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.idle();
    // The account and the served list are in place before the page mounts, so its launch already
    // finds them.
    signIn("owner-1");
    served = {selected};
    auto texts = std::make_shared<const toolkit::l10n::Localizations>(
        toolkit::l10n::Localizations::empty(toolkit::l10n::Locale(language)));
    tester.pumpWidget(toolkit::ui::Localizations::create(
        {.localizations = texts,
         .child = toolkit::ui::Navigator::create(
             {.key = navKey, .routes = {{"/", [this](toolkit::ui::BuildContext&) {
                                           // The ticker switch wraps only the page inside its
                                           // route. Dialogs pushed on the Navigator are outside
                                           // it, which is why cases pump time after opening or
                                           // closing one.
                                           return toolkit::ui::TickerMode::create(
                                               {.enabled = false, .child = HomePage::create({.key = pageKey})});
                                         }}}})}));
    // The launch has to settle before the fields are written, or its own results could replace the
    // values set below.
    settleLaunch();
    HomePageState& page = state();
    page._servicesList._servicesLoading = false;
    page._servicesList._services = {selected};
    page._selectedService = selected;
    page._protocol = protocol;
    tester.pump();
  }
  std::vector<std::string> switchEvents() const { return logged("connection_events"); }
  // The event name must begin the line, while the fragment may stand anywhere in it. A fragment
  // with several parameters matches only as one run of text, so their order counts.
  bool switchEventLogged(const std::string& fragment) const {
    for (const std::string& line : switchEvents()) {
      if (line.starts_with("protocol_switched") && line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  // Meant for negative checks: it finds a switch event whatever its parameters are.
  bool anySwitchEvent() const {
    for (const std::string& line : switchEvents()) {
      if (line.starts_with("protocol_switched")) return true;
    }
    return false;
  }
};

// draxoOnly and pinsDraxo are separate rules. A Draxo-only service offers nothing but Draxo, while
// a pinned split service still offers WireGuard and refuses it later, when it is picked.
struct OfferCase {
  std::string name;
  std::function<ActiveServicePtr()> make;
  bool draxoOnly;
  bool pinsDraxo;
  std::vector<T> offered;
};

TEST_F(HomeProtocolRulesTest, TheOfferFollowsTheKindOfService) {
  const std::vector<OfferCase> cases = {
      {"personal, both protocols", [] { return both("p-1"); }, false, false, {T::korvelDraxo, T::wireguard}},
      {"free", [] { return both("free:1"); }, true, false, {T::korvelDraxo}},
      {"shared", [] { return both("s-1", R"(,"vpn_tier":"shared")"); }, true, false, {T::korvelDraxo}},
      {"company", [] { return both("c-1", R"(,"access":"corporate")"); }, true, false, {T::korvelDraxo}},
      {"shared without Draxo",
       [] {
         // Draxo-only does not add Draxo. The record has only WireGuard, which the rule takes
         // away, so the offer ends up empty.
         return service(R"({"id":"s-2","vpn_tier":"shared","protocol_id":"wireguard","config_base64":")" +
                        base64Of(kWireGuardProfile) + "\"}");
       },
       true,
       false,
       {}},
      {"split with Draxo",
       [] { return both("x-1", R"(,"split_tunneling":true)"); },
       false,
       true,
       {T::korvelDraxo, T::wireguard}},
      {"split without Draxo",
       [] {
         // The pin needs Draxo in the record. Without it a split service is not pinned and keeps
         // WireGuard as its offer.
         return service(R"({"id":"x-2","split_tunneling":true,"protocol_id":"wireguard","config_base64":")" +
                        base64Of(kWireGuardProfile) + "\"}");
       },
       false,
       false,
       {T::wireguard}},
  };
  // One page serves all the rows; only its selected service is swapped.
  openPage();
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ActiveServicePtr s = c.make();
    state()._selectedService = s;
    EXPECT_EQ(HomePageState::_draxoOnlyService(s.get()), c.draxoOnly);
    EXPECT_EQ(state()._splitPinsDraxo(), c.pinsDraxo);
    std::vector<T> offered = state()._availableProtocols();
    // Both lists are sorted because this case is about which protocols are offered and not about
    // their order.
    std::sort(offered.begin(), offered.end());
    std::vector<T> expected = c.offered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
  }
}

// before is the page's protocol and controller the controller's, both ahead of the sync; after is
// what the page must hold when it is done. shown is the connect state that decides which of the
// two is the source.
struct SyncCase {
  std::string name;
  std::function<ActiveServicePtr()> make;
  std::optional<T> preferred;
  T before;
  ConnectState shown;
  T controller;
  T after;
};

TEST_F(HomeProtocolRulesTest,
       TheSyncKeepsTheLiveProtocolPinsSplitToDraxoThenFollowsThePreferenceAndTheAutomaticChoice) {
  // The rows show the precedence: a tunnel that is not down, then the split pin, then the
  // preference, then the automatic choice. In the "tunnel up" row the service is a split one and
  // both page and preference say Draxo, yet the controller's WireGuard wins, because that is what
  // the tunnel runs.
  const std::vector<SyncCase> cases = {
      {"split service: Draxo whatever is preferred", [] { return both("x-1", R"(,"split_tunneling":true)"); },
       T::wireguard, T::wireguard, ConnectState::disconnect, T::wireguard, T::korvelDraxo},
      {"the remembered protocol when offered", [] { return both("p-1"); }, T::wireguard, T::korvelDraxo,
       ConnectState::disconnect, T::korvelDraxo, T::wireguard},
      {"automatic: Draxo first", [] { return both("p-1"); }, std::nullopt, T::wireguard, ConnectState::disconnect,
       T::wireguard, T::korvelDraxo},
      {"a preference the service does not offer: automatic", [] { return both("p-1"); }, T::vless, T::wireguard,
       ConnectState::disconnect, T::wireguard, T::korvelDraxo},
      {"Draxo-only service: Draxo", [] { return both("free:1"); }, T::wireguard, T::wireguard, ConnectState::disconnect,
       T::wireguard, T::korvelDraxo},
      {"tunnel up: the controller's protocol", [] { return both("x-1", R"(,"split_tunneling":true)"); }, T::korvelDraxo,
       T::korvelDraxo, ConnectState::connect, T::wireguard, T::wireguard},
      {"connecting: the controller's protocol", [] { return both("p-1"); }, std::nullopt, T::korvelDraxo,
       ConnectState::connecting, T::wireguard, T::wireguard},
      {"stopping: the controller's protocol", [] { return both("p-1"); }, std::nullopt, T::korvelDraxo,
       ConnectState::disconnecting, T::wireguard, T::wireguard},
  };
  openPage();
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    HomePageState& page = state();
    // Each input is set in every row, since the page and the controller carry over from the row
    // before.
    page._selectedService = c.make();
    page._protocol = c.before;
    page._connectState = c.shown;
    MyVPN::state().preferredProtocol = c.preferred;
    MyVPN::state()._selectedProtocol = c.controller;
    page._syncSelectedProtocolWithService();
    EXPECT_EQ(page._protocol, c.after);
    // With the tunnel down the sync also writes its choice to the controller. In the other rows
    // the controller is what the page copies from, so there is nothing to hand over.
    if (c.shown == ConnectState::disconnect) {
      EXPECT_EQ(MyVPN::state()._selectedProtocol, c.after);
    }
  }
  // The last row leaves the page showing a stop that nobody runs, so the idle state is put back
  // before the fixture ends.
  state()._connectState = ConnectState::disconnect;
  MyVPN::state().preferredProtocol.reset();
}

TEST_F(HomeProtocolRulesTest, ASwitchRunningMakesTheSyncStepAside) {
  openPage();
  // With the tunnel down this service would be pinned to Draxo, as the table above shows.
  // WireGuard staying in place therefore means that the flag held the sync back.
  state()._selectedService = both("x-1", R"(,"split_tunneling":true)");
  state()._protocol = T::wireguard;
  state()._switch._switching = true;
  state()._syncSelectedProtocolWithService();
  EXPECT_EQ(state()._protocol, T::wireguard);
  // No real switch is there to clear the flag, so the case does it.
  state()._switch._switching = false;
}

TEST_F(HomeProtocolRulesTest, TheAutomaticChoicePrefersDraxoThenTheServicesOwnThenTheCurrentOne) {
  openPage();
  state()._selectedService = both("p-1");
  state()._protocol = T::vless;
  // An empty offer gives no choice at all, not even the page's current protocol.
  EXPECT_EQ(state()._automaticProtocol({}), std::nullopt);
  // Draxo wins from second place, so the order of the offer does not matter to it.
  EXPECT_EQ(state()._automaticProtocol({T::wireguard, T::korvelDraxo}), T::korvelDraxo);
  // Neither Draxo nor the record's own WireGuard is in this list, so the page's vless is taken
  // although openvpn comes first.
  EXPECT_EQ(state()._automaticProtocol({T::openvpn, T::vless}), T::vless) << "the current one";
  // Nothing matches here, neither Draxo, WireGuard nor vless, so the first entry is the last
  // resort.
  EXPECT_EQ(state()._automaticProtocol({T::openvpn, T::hysteria}), T::openvpn) << "the first";
}

TEST_F(HomeProtocolRulesTest, AnAutomaticChangeIsReportedOnlyForTheSameServiceAsTheLastSync) {
  openPage();
  // With a remembered protocol the sync would follow that, and the change would not be an
  // automatic one.
  MyVPN::state().preferredProtocol.reset();
  HomePageState& page = state();
  page._selectedService = both("p-1");
  // Makes the next sync count as the first one for this service, whatever the launch had recorded.
  page._protocolChoice._lastAutoProtocolSwitch.reset();
  page._protocol = T::wireguard;
  logs.clear();
  page._syncSelectedProtocolWithService();
  EXPECT_EQ(page._protocol, T::korvelDraxo);
  EXPECT_FALSE(anySwitchEvent()) << "the first sync for a service reports nothing";
  // Set back by hand to give the second sync the same change to make. The service is now the one
  // of the last sync, so this time the change is reported.
  page._protocol = T::wireguard;
  page._syncSelectedProtocolWithService();
  EXPECT_TRUE(switchEventLogged("from=wireguard to=korvel-draxo by=auto"));
  logs.clear();
  page._syncSelectedProtocolWithService();
  EXPECT_FALSE(anySwitchEvent()) << "no change, no report";
}

TEST_F(HomeProtocolRulesTest, ACustomersPickWithTheTunnelDownSelectsRemembersAndReports) {
  listed = both("p-1");
  MyVPN::state()._selectedProtocol = T::wireguard;
  show(listed, T::wireguard);
  // Setup calls are forgotten, so the zero disconnect calls checked below speak for the switch
  // alone.
  runner.vpn.clearCalls();
  logs.clear();
  // Without options the switch counts as the customer's choice, which is why it is remembered and
  // reported as by=user.
  settle(state()._switchProtocol(T::korvelDraxo));
  EXPECT_EQ(state()._protocol, T::korvelDraxo);
  EXPECT_EQ(MyVPN::state()._selectedProtocol, T::korvelDraxo);
  EXPECT_EQ(MyVPN::state().preferredProtocol, T::korvelDraxo);
  EXPECT_TRUE(MyVPN::state().protocolChosenByUser);
  EXPECT_TRUE(switchEventLogged("from=wireguard to=korvel-draxo by=user"));
  EXPECT_FALSE(state()._switch._switching);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  // The tunnel was down, so there was nothing to stop before selecting.
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  // The key is set even though no stop was needed. The error itself sits in another field,
  // _switchStopError.
  EXPECT_EQ(state()._switch._switchStopFailedKey, "protocol_switch_stop_failed");
}

TEST_F(HomeProtocolRulesTest, AnAutomaticSwitchReportsAutoAndRemembersNothing) {
  listed = both("p-1");
  MyVPN::state()._selectedProtocol = T::wireguard;
  // Both marks of a user's choice are cleared first, so finding them empty afterwards shows that
  // the switch left them alone.
  MyVPN::state().preferredProtocol.reset();
  MyVPN::state().protocolChosenByUser = false;
  show(listed, T::wireguard);
  logs.clear();
  settle(state()._switchProtocol(T::korvelDraxo, {.customerChoice = false}));
  EXPECT_EQ(state()._protocol, T::korvelDraxo);
  EXPECT_FALSE(MyVPN::state().preferredProtocol);
  EXPECT_FALSE(MyVPN::state().protocolChosenByUser);
  EXPECT_TRUE(switchEventLogged("by=auto"));
}

TEST_F(HomeProtocolRulesTest, ASwitchToTheSameProtocolWithTheTunnelUpReplacesTheTunnelWithoutAnEvent) {
  openPage();
  raiseTunnel();
  // Raising the tunnel made calls of its own; without this the exact count of one disconnect would
  // not be the switch's.
  runner.vpn.clearCalls();
  logs.clear();
  settle(state()._switchProtocol(T::wireguard));
  // The event tells of a change of protocol, and here from and to would both be WireGuard.
  EXPECT_FALSE(anySwitchEvent());
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  // The stop must happen exactly once, while more than one connect call is accepted.
  EXPECT_GE(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_FALSE(state()._switch._switching);
  EXPECT_TRUE(traced("switch protocol: \u2192 wireguard, tearing down"));
}

TEST_F(HomeProtocolRulesTest, ASecondSwitchWhileOneRunsIsIgnored) {
  openPage();
  raiseTunnel();
  // The held reply keeps the first switch in the middle of its connect, so the second one surely
  // overlaps it.
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  toolkit::async::Future<void> first = state()._switchProtocol(T::wireguard).future();
  ASSERT_TRUE(awaitHeld("wireguardConnect"));
  const int switchSeq = state()._switch._switchSeq;
  const int userActions = state()._userActionSeq;
  settle(state()._switchProtocol(T::korvelDraxo));
  // The unchanged counter shows that the second switch never began, while the user action counter
  // still goes up by one: a refused request is an action of the user all the same.
  EXPECT_EQ(state()._switch._switchSeq, switchSeq);
  EXPECT_EQ(state()._userActionSeq, userActions + 1);
  EXPECT_EQ(state()._protocol, T::wireguard);
  std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect");
  ASSERT_TRUE(held);
  // Released so that the first switch can end and clear its flag; otherwise it would still be
  // waiting when the fixture goes away.
  held->release();
  settle(first);
  EXPECT_FALSE(state()._switch._switching);
}

TEST_F(HomeProtocolRulesTest, ASwitchWhoseStopNeverConfirmsLeavesTheProtocolStopFailedError) {
  openPage();
  raiseTunnel();
  // The stop call is answered with true, but no end of the tunnel is confirmed, so the switch has
  // to give up waiting by itself.
  runner.vpn.setDefault("wireguardDisconnect", Reply::value(true));
  // The limit is a generous hour, so that the switch's own wait runs out well before it.
  settle(state()._switchProtocol(T::korvelDraxo), std::chrono::hours(1));
  EXPECT_EQ(state()._switch._switchStopError, "protocol_switch_stop_failed");
  EXPECT_EQ(state()._protocol, T::korvelDraxo) << "the new protocol stays selected";
  // The flag must clear on failure too, since the sync and further switches stand aside while it
  // is set.
  EXPECT_FALSE(state()._switch._switching);
}

// seen lists the states the page goes through, in order, with the drop check run after each one.
struct StaleCase {
  std::string name;
  std::function<void(HomePageState&)> arrange;
  std::vector<ConnectState> seen;
  bool dropped;
};

TEST_F(HomeProtocolRulesTest, AStopFailedErrorIsDroppedOnlyOnceTheTunnelWasReplaced) {
  // Connected alone proves nothing, as it may still be the old tunnel: the error goes only if the
  // tunnel was seen down first, or if the service moved to is the one running. The first two rows
  // differ just in that sight of disconnect.
  const std::vector<StaleCase> cases = {
      {"seen down, then connected", [](HomePageState&) {}, {ConnectState::disconnect, ConnectState::connect}, true},
      {"connected again without being seen down", [](HomePageState&) {}, {ConnectState::connect}, false},
      {"the moved-to service runs",
       [](HomePageState& p) {
         // The running tunnel belongs to svc-1, so naming it as the target makes connected enough,
         // with no disconnect seen.
         p._switch._switchStopServiceId = "svc-1";
         p._switch._switchStopError = "service_switch_stop_failed";
       },
       {ConnectState::connect},
       true},
      {"still off", [](HomePageState&) {}, {ConnectState::disconnect}, false},
  };
  openPage();
  raiseTunnel();
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    HomePageState& page = state();
    // Every row starts from the same error, with WireGuard as both the old and the new protocol
    // and no target service, so the protocol cannot tell an old tunnel from a new one.
    page._switch._switchStopError = "protocol_switch_stop_failed";
    page._switch._switchStopProtocol = T::wireguard;
    page._switch._switchStopFromProtocol = T::wireguard;
    page._switch._switchStopServiceId.reset();
    // The sight of a tunnel that went down must not carry over from the row before.
    page._switch._switchErrorTunnelDown = false;
    // The page's visible error gets the same text, so the case can check that both go or stay
    // together.
    page._setHomeError(page._text("protocol_switch_stop_failed"), {.origin = HomeErrorOrigin::capture()});
    c.arrange(page);
    for (ConnectState s : c.seen) {
      page._connectState = s;
      // The check runs inside the loop because it has to see the disconnect state before the
      // connect that follows.
      page._dropSwitchErrorIfTunnelReplaced();
    }
    EXPECT_EQ(!page._switch._switchStopError.has_value(), c.dropped);
    EXPECT_EQ(!page._homeError.has_value(), c.dropped) << "the home error goes with it";
  }
  // raiseTunnel() did bring a tunnel up, so the field is set back to what is really running.
  state()._connectState = ConnectState::connect;
}

TEST_F(HomeProtocolRulesTest, AConnectOfThePageDropsTheStaleSwitchErrorAtItsStart) {
  openPage();
  // Planted by hand, with no failed switch behind it; once the connect has finished it must be
  // gone.
  state()._switch._switchStopError = "protocol_switch_stop_failed";
  settle(connect());
  EXPECT_FALSE(state()._switch._switchStopError);
}

TEST_F(HomeProtocolRulesTest, OtherProtocolsThanDraxoOnADraxoOnlyServiceAreIgnored) {
  listed = both("free:1");
  MyVPN::state()._selectedProtocol = T::korvelDraxo;
  show(listed, T::korvelDraxo);
  // An unchanged counter shows that the pick was dropped before any switch, rather than switched
  // and then undone.
  const int switchSeq = state()._switch._switchSeq;
  settle(state()._customerPicksProtocol(T::wireguard));
  EXPECT_EQ(state()._protocol, T::korvelDraxo);
  EXPECT_EQ(state()._switch._switchSeq, switchSeq);
}

TEST_F(HomeProtocolRulesTest, ASplitServiceKeepsDraxoAndExplainsWhy) {
  listed = both("x-1", R"(,"split_tunneling":true)");
  MyVPN::state()._selectedProtocol = T::korvelDraxo;
  show(listed, T::korvelDraxo);
  // The future is kept instead of settled, because the pick waits for an answer to the notice and
  // can finish only after the tap below.
  toolkit::async::Future<void> pick = state()._customerPicksProtocol(T::wireguard).future();
  tester.pump(std::chrono::milliseconds(500));
  ASSERT_TRUE(find::byType<AppConfirmDialog>().exists()) << "the notice is shown";
  EXPECT_TRUE(find::text(state()._text("split_protocol_draxo_only_title")).exists());
  // Still open, so the pick does wait for the customer. Had it ended already, the tap would have
  // no effect on it.
  ASSERT_FALSE(pick.isReady());
  // The notice offers the split routes beside the button that only closes it.
  EXPECT_TRUE(find::byKey(toolkit::ui::ValueKey<std::string>::make("split-needs-draxo-routes")).exists());
  tester.tap(find::byKey(toolkit::ui::ValueKey<std::string>::make("split-needs-draxo-ok")));
  tester.pump(std::chrono::milliseconds(500));
  settle(pick);
  EXPECT_FALSE(find::byType<AppConfirmDialog>().exists());
  EXPECT_EQ(state()._protocol, T::korvelDraxo);
  // This trace belongs to the routes button alone, so its absence tells the two ways of closing
  // the notice apart.
  EXPECT_FALSE(traced("protocol pick: split routes asked for"));
}

TEST_F(HomeProtocolRulesTest, TheSplitNoticesRoutesButtonAsksForTheSplitRoutesAndKeepsDraxo) {
  listed = both("x-1", R"(,"split_tunneling":true)");
  MyVPN::state()._selectedProtocol = T::korvelDraxo;
  show(listed, T::korvelDraxo);
  toolkit::async::Future<void> pick = state()._customerPicksProtocol(T::wireguard).future();
  tester.pump(std::chrono::milliseconds(500));
  // The other button of the same notice. It leaves the trace checked below, and Draxo stays
  // selected just as with the closing one.
  tester.tap(find::byKey(toolkit::ui::ValueKey<std::string>::make("split-needs-draxo-routes")));
  tester.pump(std::chrono::milliseconds(500));
  settle(pick);
  EXPECT_TRUE(traced("protocol pick: split routes asked for"));
  EXPECT_EQ(state()._protocol, T::korvelDraxo);
}

// An empty country stands for a network whose country is not known; warned tells whether the pick
// must wait for an answer.
struct RussiaCase {
  std::string name;
  std::string country;
  T picked;
  bool warned;
};

TEST_F(HomeProtocolRulesTest, WithoutANetworkCountryTheRussianInterfaceDecides) {
  // Service and pick are the same in both passes, so only the language of the interface can make
  // the difference.
  for (const std::string language : {"ru", "en"}) {
    SCOPED_TRACE(language);
    resetWorld();
    // The policy is replaced along with the world, since a known country would decide before the
    // language does. The assertion further down checks that none is known.
    RussiaProtocolPolicy::instance() = RussiaProtocolPolicy();
    MyVPN::state()._selectedProtocol = T::korvelDraxo;
    showInLanguage(both("p-1"), T::korvelDraxo, language);
    ASSERT_TRUE(RussiaProtocolPolicy::instance().networkCountry().empty());
    toolkit::async::Future<void> pick = state()._customerPicksProtocol(T::wireguard).future();
    tester.pump(std::chrono::milliseconds(500));
    // After the same half second the English pick has finished, while the Russian one is held by
    // the dialog.
    EXPECT_EQ(!pick.isReady(), language == "ru") << "the warning waits for an answer";
    if (!pick.isReady()) {
      // Going on keeps the picked protocol.
      tester.tap(find::byKey(toolkit::ui::ValueKey<std::string>::make(RuProtocolWarningDialog::kContinueKey)));
      tester.pump(std::chrono::milliseconds(500));
      settle(pick);
      // The two parameters are accepted in either order.
      EXPECT_TRUE(loggedLine("diagnostics", "ru_protocol_warning_answered protocol=wireguard answer=proceed") ||
                  loggedLine("diagnostics", "ru_protocol_warning_answered answer=proceed protocol=wireguard"));
    }
    // Both passes end on WireGuard: one because the customer went on, the other because nobody
    // asked.
    EXPECT_EQ(state()._protocol, T::wireguard);
  }
}

TEST_F(HomeProtocolRulesTest, TheRussiaWarningFollowsTheNetworkCountryWhenKnown) {
  const std::vector<RussiaCase> cases = {
      {"network in Russia, WireGuard", "RU", T::wireguard, true},
      {"network in Russia, Draxo", "RU", T::korvelDraxo, false},
      {"network elsewhere", "DE", T::wireguard, false},
      {"no country, English interface", "", T::wireguard, false},
  };
  for (const RussiaCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetWorld();
    listed = both("p-1");
    MyVPN::state()._selectedProtocol = T::korvelDraxo;
    show(listed, T::korvelDraxo);
    // Each row records its own country, so none depends on the row before. A row without one
    // records ZZ, and the assertion after it makes sure that this is not taken for Russia under an
    // English interface.
    settle(RussiaProtocolPolicy::instance().recordNetworkCountry(c.country.empty() ? "ZZ" : c.country));
    if (c.country.empty()) {
      ASSERT_FALSE(RussiaProtocolPolicy::instance().likelyRussia("en"));
    }
    toolkit::async::Future<void> pick = state()._customerPicksProtocol(c.picked).future();
    tester.pump(std::chrono::milliseconds(500));
    // With RU, WireGuard waits and Draxo does not; with DE, WireGuard goes straight through. So it
    // takes both the country and the protocol to bring up the warning.
    EXPECT_EQ(!pick.isReady(), c.warned) << "the warning waits for an answer";
    if (!pick.isReady()) {
      // Staying with Draxo while Draxo is selected switches nothing.
      const int switchSeq = state()._switch._switchSeq;
      // The opposite answer to the one in the case above. Draxo is already selected, so keeping it
      // must leave the switch counter where it is.
      tester.tap(find::byKey(toolkit::ui::ValueKey<std::string>::make(RuProtocolWarningDialog::kKeepDraxoKey)));
      tester.pump(std::chrono::milliseconds(500));
      settle(pick);
      EXPECT_EQ(state()._switch._switchSeq, switchSeq);
      EXPECT_EQ(state()._protocol, T::korvelDraxo);
    } else {
      // Without a warning the pick is final, and that includes the row where Draxo is picked
      // again.
      EXPECT_EQ(state()._protocol, c.picked);
    }
  }
}

// reason is the text key for an off button, or nullopt when there is nothing to explain. tappable
// is separate: a blocked ring can still be tapped so that it can give its reason.
struct BlockedCase {
  std::string name;
  std::function<void(HomePageState&)> arrange;
  std::optional<std::string> reason;
  bool tappable;
};

TEST_F(HomeProtocolRulesTest, TheBlockedReasonExplainsAnOffButtonAndMakesTheRingTappable) {
  // The loading row is the only one that cannot be tapped. For the service without the wanted
  // protocol, the expected key is asked of the controller, so the page has to pass on that answer
  // and not make up its own.
  const std::vector<BlockedCase> cases = {
      {"a service that can connect", [](HomePageState&) {}, std::nullopt, true},
      {"no service selected", [](HomePageState& p) { p._selectedService.reset(); }, "please_select_location", true},
      {"services loading",
       [](HomePageState& p) {
         // No service is selected in this row either, but while the list loads the request to pick
         // a location is held back.
         p._selectedService.reset();
         p._servicesList._servicesLoading = true;
       },
       std::nullopt, false},
      {"a protocol the service lacks", [](HomePageState& p) { p._protocol = T::hysteria; },
       MyVPN::connectBlockedReasonKey(*wireGuard("svc-1"), T::hysteria), true},
      {"tunnel up", [](HomePageState& p) { p._connectState = ConnectState::connect; }, std::nullopt, true},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each row, because arrange may clear the service or leave the loading flag
    // set.
    resetWorld();
    openPage();
    c.arrange(state());
    EXPECT_EQ(state()._connectBlockedReasonKey(), c.reason);
    EXPECT_EQ(state()._isRingTappable(), c.tappable);
    // The tunnel-up row only wrote the field, so it is put back to what is true before the next
    // reset.
    state()._connectState = ConnectState::disconnect;
  }
}

TEST_F(HomeProtocolRulesTest, AServiceWithoutAnOfferedProtocolSaysWhy) {
  openPage();
  // This record has an id and no protocols, so nothing can be offered.
  state()._selectedService = service(R"({"id":"n-1"})");
  EXPECT_EQ(state()._unavailableProtocolMessageKey(), "protocol_configuration_unavailable");
  // A failed stop is more urgent than the missing configuration, so with both present its key is
  // the one returned.
  state()._switch._switchStopError = "protocol_switch_stop_failed";
  EXPECT_EQ(state()._unavailableProtocolMessageKey(), "protocol_switch_stop_failed") << "the switch error first";
  state()._switch._switchStopError.reset();
  // Back to the service from openPage(), which offers WireGuard. With the error cleared as well,
  // no message is left.
  state()._selectedService = listed;
  EXPECT_EQ(state()._unavailableProtocolMessageKey(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app::testing
