// The connection check's advice and the trouble-shooter's reconnect and VPN-off window, on
// virtual time over the real controller on the fake runner: the reconnect advice brings the
// VPN back and reports it, an older check's advice acts on nothing, the window turns the VPN
// off for at most 110 s and brings it back (unless the check found the tunnel dead), and one
// closing serves every closer.

#include <gtest/gtest.h>

#include <chrono>

#include "app/pages/home/connection/tests/home_health_world.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/vpn_desired_state.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

// Each test puts the page into a known state, calls one of its private steps directly and judges
// the outcome by traces, runner call counts and the controller's state.
class HomeAutofixTest : public HomeHealthWorld {
 protected:
  // Counts the closing traces so that a test can prove that several closers led to a single
  // closing. The text stops before the restore value, so closings with and without the VPN's
  // return both count.
  std::size_t closings() const { return tracedCount("autofix: closing the window"); }
};

TEST_F(HomeAutofixTest, TheReconnectAdviceBringsTheVpnBackAndSaysSo) {
  connectedTunnel();
  const HomeConnectionCheckRecord check = state()._captureConnectionCheck();
  // The advice carries the check it came from, and the page compares that record with its present
  // state before it touches the tunnel.
  settle(state()._onConnectionCheckAdvice(check, ConnectionCheckAdvice::reconnect));
  // The state in this trace is the one at the start: the tunnel is still up, so the reconnect has
  // to stop it first, which the single disconnect below confirms.
  EXPECT_TRUE(traced("check reconnect: start, state=connect"));
  EXPECT_TRUE(traced("check reconnect: result=true"));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  // A lower bound, because a reconnect may need more than one start; the stop is counted exactly.
  EXPECT_GE(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  tester.pump();
  EXPECT_TRUE(shows("connection_check_reconnect_ok"));
}

TEST_F(HomeAutofixTest, ATunnelThatComesBackWithoutTrafficAnswersFalse) {
  connectedTunnel();
  // Traffic is cut only after the tunnel is up. The start can then succeed while the traffic
  // measured after it fails, so result=false speaks of a dead tunnel and not of a refused connect.
  trafficFlows(false);
  settle(state()._onConnectionCheckAdvice(state()._captureConnectionCheck(), ConnectionCheckAdvice::reconnect));
  EXPECT_TRUE(traced("check reconnect: result=false"));
  EXPECT_TRUE(loggedLine("autofix", "traffic wireguard service=svc-1 tunnel_dead"));
  tester.pump();
  EXPECT_TRUE(shows("connection_check_reconnect_failed"));
}

TEST_F(HomeAutofixTest, AnOlderChecksAdviceActsOnNothing) {
  connectedTunnel();
  // Taken while svc-1 is selected; the record keeps that service even when the page's selection
  // changes below.
  const HomeConnectionCheckRecord older = state()._captureConnectionCheck();
  // The user picked another location meanwhile.
  ActiveServicePtr other = wireGuardWithDraxo("svc-2");
  state()._servicesList._services.push_back(other);
  state()._selectedService = other;
  settle(state()._onConnectionCheckAdvice(older, ConnectionCheckAdvice::reconnect));
  // The trace lists each condition of the refusal. Just vpn is false, so the changed service alone
  // stops the advice while page, session, check and protocol still match.
  EXPECT_TRUE(traced("check reconnect: refused, mounted=true session=true check=true vpn=false protocol=true"));
  // Another kind of advice meets the same stale record. The disconnect count below covers both
  // calls, so neither reached the tunnel.
  settle(state()._onConnectionCheckAdvice(older, ConnectionCheckAdvice::switchToDraxo));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);

  // A newer check silences the older one; a stop elsewhere does not stop its reconnect advice.
  state()._selectedService = listed;
  // The first service is selected again before this capture, so the older record fits the
  // selection once more and fails below only because a newer check exists.
  const HomeConnectionCheckRecord current = state()._captureConnectionCheck();
  EXPECT_FALSE(state()._checkSessionCurrent(older));
  // Imitates an intent from elsewhere. The new revision ends _checkCurrent but not
  // _checkSessionCurrent, and the reconnect advice still runs, so it must depend on the looser of
  // the two tests.
  ++MyVPN::state().intentRevision;
  EXPECT_FALSE(state()._checkCurrent(current));
  EXPECT_TRUE(state()._checkSessionCurrent(current));
  settle(state()._onConnectionCheckAdvice(current, ConnectionCheckAdvice::reconnect));
  EXPECT_TRUE(traced("check reconnect: result=true"));
}

TEST_F(HomeAutofixTest, AReconnectForAFlowThatMovedOnStopsWithoutTouchingTheTunnel) {
  connectedTunnel();
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  ASSERT_TRUE(owner);
  // The owner was made for svc-1, so changing the selection makes it stale before the reconnect
  // begins.
  state()._selectedService = wireGuardWithDraxo("svc-2");
  std::string reason;
  // The answer has three outcomes: true and false tell whether the VPN came back working, and an
  // empty optional means that the flow moved on and nothing was judged. In that last case
  // onUnknown receives the reason.
  const std::optional<bool> answer =
      settle(state()._autofixReconnect(owner, {.onUnknown = [&](const std::string& r) { reason = r; }}));
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(reason, "not current at start");
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);

  // A newer owner ends the older one; adoption takes only the owner's next revision.
  state()._selectedService = listed;
  HomeAutofixOwnerPtr first = state()._newAutofixOwner();
  // Creating an owner is enough to end the previous one, even though service and selection are the
  // same for both.
  HomeAutofixOwnerPtr second = state()._newAutofixOwner();
  EXPECT_FALSE(state()._autofixSameFlow(*first));
  EXPECT_TRUE(state()._autofixCurrent(*second));
  const int revision = second->controllerRevision;
  // Adoption accepts the direct successor only. With a revision of 7, an offered 9 leaves 7 in
  // place because an intent the owner does not know lies between them, while the 8 offered next is
  // taken.
  state()._autofixAdoptIntent(second)(revision + 2);
  EXPECT_EQ(second->controllerRevision, revision);
  state()._autofixAdoptIntent(second)(revision + 1);
  EXPECT_EQ(second->controllerRevision, revision + 1);
}

TEST_F(HomeAutofixTest, TheVpnOffWindowIsBoundedAndBringsTheVpnBack) {
  connectedTunnel();
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  // Stopping the VPN for the check also opens the window, and the window belongs to this owner.
  settle(state()._autofixStopForCheck(owner));
  EXPECT_TRUE(traced("autofix: VPN off for the check, rest of the device held"));
  EXPECT_TRUE(traced("autofix: VPN stopped for the check"));
  EXPECT_TRUE(state()._health._autofixWindowOpen(*owner));
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);

  // The check is still running after 110 s: the window expires and the VPN comes back.
  advance(109s);
  EXPECT_TRUE(state()._health._autofixWindowOpen(*owner));
  advance(2s);
  EXPECT_TRUE(traced("autofix: the check ran out of time, bringing the VPN back"));
  // Expiry only begins the return of the VPN; the extra time lets the reconnect finish and the
  // window close behind it.
  advance(40s);
  EXPECT_TRUE(traced("autofix: bringing the VPN back"));
  EXPECT_TRUE(traced("autofix: window closed"));
  EXPECT_FALSE(state()._health._autofixOffWindow);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  EXPECT_EQ(closings(), 1u);
}

TEST_F(HomeAutofixTest, AWindowWhoseCheckFoundTheTunnelDeadClosesWithoutTheVpn) {
  connectedTunnel();
  // The wish is stored first, so that the last expectation shows it being forgotten rather than
  // never having existed.
  settle(VpnDesiredState::remember("svc-1", VPNProtocolType::wireguard));
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  settle(state()._autofixStopForCheck(owner));
  // The test keeps its own pointer because the page drops its pointer once the window is closed.
  HomeAutofixOffWindowPtr window = state()._health._autofixOffWindow;
  ASSERT_TRUE(window);
  // This measurement outranks the restore=true passed by both closers below: the trace reports
  // restore=false and the VPN stays off, since the tunnel was found dead.
  owner->measuredTunnelTraffic = false;
  // Two closers share one closing.
  toolkit::async::Future<void> first = state()._autofixCloseWindow(window, /*restore=*/true);
  toolkit::async::Future<void> second = state()._autofixCloseWindow(window, /*restore=*/true);
  settle(first);
  settle(second);
  EXPECT_EQ(closings(), 1u);
  EXPECT_TRUE(traced("autofix: closing the window, restore=false"));
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_FALSE(VpnDesiredState::wanted()) << "the wish to stay on is forgotten";
}

TEST_F(HomeAutofixTest, TheEndOfAReconnectClosesTheOwnersWindow) {
  connectedTunnel();
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  settle(state()._autofixStopForCheck(owner));
  ASSERT_TRUE(state()._health._autofixWindowOpen(*owner));
  // The reconnect brings the VPN up itself while the window is open. The closing that follows
  // therefore has nothing left to restore, which is why restore=false goes together with a
  // connected state here.
  const std::optional<bool> answer = settle(state()._autofixReconnect(owner, {.resyncFirst = true}));
  EXPECT_EQ(answer, std::optional<bool>(true));
  EXPECT_TRUE(traced("autofix: reconnect over, state=connect"));
  EXPECT_TRUE(traced("autofix: closing the window, restore=false"));
  EXPECT_FALSE(state()._health._autofixOffWindow);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeAutofixTest, AnOpenWindowEndsWithThePageWithoutTheVpnsReturn) {
  connectedTunnel();
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  settle(state()._autofixStopForCheck(owner));
  ASSERT_TRUE(state()._health._autofixWindowOpen(*owner));
  // Held here because the page is about to be removed, and the window's closed flag has to be read
  // afterwards.
  HomeAutofixOffWindowPtr window = state()._health._autofixOffWindow;
  // Replacing the widget tree takes the page away. The following 120 s go past the limit of 110 s,
  // so an expiry that outlived the page would show up in the traces.
  tester.pumpWidget(toolkit::ui::SizedBox::create({}));
  advance(120s);
  EXPECT_TRUE(window->closed);
  EXPECT_FALSE(traced("autofix: the check ran out of time"));
  EXPECT_FALSE(traced("autofix: bringing the VPN back"));
  // Zero is an absolute count: connectedTunnel() sets up a running tunnel without a
  // wireguardConnect call on the runner.
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

TEST(HomeAutofixRetryableTest, FinalFailuresAreNotRetried) {
  // The samples vary in case, in surrounding words and in spaces against underscores, so a final
  // cause has to be recognised inside a longer message and not by comparing the whole text.
  for (const char* text : {"VPN_PERMISSION_DENIED", "needs a System_Extension", "Local device key unavailable",
                           "draxo_device_key_unavailable", "Not signed in", "cannot create the tunnel interface",
                           "Device or resource busy", "bind: address already in use"}) {
    EXPECT_FALSE(HomePageState::_autofixRetryable(text)) << text;
  }
  EXPECT_TRUE(HomePageState::_autofixRetryable("draxo_node_not_ready"));
  // A failure without text names no final cause and therefore stays retryable.
  EXPECT_TRUE(HomePageState::_autofixRetryable(""));
}

}  // namespace
}  // namespace korvel::app::testing

namespace korvel::app::testing {
namespace {

TEST(HomeConnectionCheckRecordTest, ExpectedExitAddressesAreTrimmedAndKeptOnce) {
  const auto service = [](const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); };
  HomeConnectionCheckRecord check{.scope = captureAccountRequestScope(MyApiAccountClient::instance())};
  EXPECT_TRUE(check.expectedExitIps().empty()) << "nothing selected";
  EXPECT_EQ(check.serviceId(), "");
  check.selected = service(R"({"id":"svc-1","ipv4":"  203.0.113.7 ","ipv6":""})");
  // The selected service gives one padded IPv4 address and an empty IPv6 one. After trimming, the
  // resolved service's IPv4 address is a duplicate and is dropped, its IPv6 address is new, and so
  // two entries remain in that order.
  check.resolved = service(R"({"id":"svc-1r","ipv4":"203.0.113.7","ipv6":"2001:db8::7"})");
  EXPECT_EQ(check.expectedExitIps(), (std::vector<std::string>{"203.0.113.7", "2001:db8::7"}));
  // The resolved service's id wins over the selected one when both are set.
  EXPECT_EQ(check.serviceId(), "svc-1r");
}

TEST(ConnectionCheckTest, SplitConfigurationAndSupportIntro) {
  const json::Json direct = {{"entry_service_id", "svc-1"}, {"others", "direct"}};
  EXPECT_TRUE(ConnectionCheck::splitSendsOthersDirect(direct, "svc-1"));
  EXPECT_FALSE(ConnectionCheck::splitSendsOthersDirect(direct, "svc-2"));
  // An empty id must not match any entry service, even when the others go direct.
  EXPECT_FALSE(ConnectionCheck::splitSendsOthersDirect(direct, ""));
  EXPECT_FALSE(ConnectionCheck::splitSendsOthersDirect({{"entry_service_id", "svc-1"}, {"others", "tunnel"}}, "svc-1"));
  // JSON of the wrong shape, an array instead of an object, answers false instead of failing.
  EXPECT_FALSE(ConnectionCheck::splitSendsOthersDirect(json::Json::array(), "svc-1"));
  // The verdict is found on a later line of a longer report; a verdict without a text of its own
  // gets the general key.
  EXPECT_STREQ(ConnectionCheck::supportIntroKey("x\nverdict: noVpnSelected\n"), "connection_check_support_intro_no_vpn");
  EXPECT_STREQ(ConnectionCheck::supportIntroKey("verdict: tunnelDown"), "connection_check_support_intro");
}

}  // namespace
}  // namespace korvel::app::testing

namespace korvel::app::testing {
namespace {

class HomeTroubleshooterInputsTest : public HomeHealthWorld {};

TEST_F(HomeTroubleshooterInputsTest, GuestCompanyAndOutsideServicesGetNoTroubleShooter) {
  struct Case {
    const char* json;
    bool offered;
  };
  // Only the access value differs in kind between the cases; a service without one counts as the
  // customer's own and gets the offer.
  for (const Case& c : {Case{R"({"id":"a"})", true}, Case{R"({"id":"b","access":"guest"})", false},
                        Case{R"({"id":"c","access":"corporate"})", false},
                        Case{R"({"id":"d","access":"external"})", false}}) {
    EXPECT_EQ(HomePageState::_autofixOffered(service(c.json)), c.offered) << c.json;
  }
  EXPECT_FALSE(HomePageState::_autofixOffered(nullptr));
  EXPECT_EQ(HomePageState::_autofixControllerServiceId(*service(R"({"id":"svc-9"})")), "svc-9");
}

TEST_F(HomeTroubleshooterInputsTest, TheLocationLabelIsTheServicesPlaceInTheList) {
  openHealthPage();
  ActiveServicePtr other = service(R"({"id":"svc-2","location":"frankfurt-2","country_code":"DE"})");
  state()._servicesList._services.push_back(other);
  // The label leaves out the number at the end of the location, and a service that is not in the
  // page's list gets an empty label.
  EXPECT_EQ(state()._autofixLocationLabel(*other, "en"), "frankfurt") << "the cleaned place name";
  EXPECT_EQ(state()._autofixLocationLabel(*service(R"({"id":"unlisted"})"), "en"), "");
}

}  // namespace
}  // namespace korvel::app::testing

namespace korvel::app::testing {
namespace {

TEST(AutofixTriggerRecordsTest, TheLocalReasonFollowsGiveUpsTrafficAndConnectFailures) {
  // The records are static and outlive a test, so they are reset before the first expectation and
  // again at the end.
  AutofixTrigger::resetRecords();
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::none);
  AutofixTrigger::recordConnect("wireguard", {.reason = ConnectResultReason::timeout}, "svc-1");
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::connectFailed);
  // A give-up outranks the connect failure recorded before it, so the reason changes although the
  // failure was not cleared.
  AutofixTrigger::recordGaveUp("wireguard", "svc-1");
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::tunnelDead);
  AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::tunnelDead) << "no traffic keeps the mark";
  // Working traffic clears both earlier records: the reason drops to none and does not fall back
  // to connectFailed.
  AutofixTrigger::recordTraffic(true, "wireguard", "svc-1");
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::none);
  AutofixTrigger::recordGaveUp("wireguard", "svc-1");
  AutofixTrigger::resolved("svc-1");
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::none);
  AutofixTrigger::recordTraffic(false, "wireguard", "");
  EXPECT_EQ(AutofixTrigger::localReason(""), AutofixLocalReason::none) << "an empty id is ignored";
  AutofixTrigger::resetRecords();
}

}  // namespace
}  // namespace korvel::app::testing
