// The controller's switch and check holds against the fake runner: what a switch holds, and
// when each way of ending the hold releases it.

#include <gtest/gtest.h>

#include "app/services/connection/hold/tests/reconnect_hold_fixture.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "testing/fakes/channels/call_arguments.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace fakes = korvel::testing::fakes;
using Hold = ReconnectHold;

// Runs the controller's hold logic in virtual time against a fake runner whose tunnel state the
// tests set directly. A typical test puts the tunnel in a live state, takes a hold with
// holdForSwitch or holdForCheck, schedules later state changes as timed tasks, ends the hold and
// measures how long ReconnectHold::ownerToken stays set. The numbers here are the engine states as
// the fake bridge reports them. ReconnectHold and MyVPN::state() are static, so a loop that arms
// several holds must release the last one and zero unconfirmedHolds before each case.
constexpr int kDisconnected = 0;
constexpr int kConnecting = 1;
constexpr int kConnected = 2;

std::string base64(const std::string& text) {
  return crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Only the endpoint varies between profiles, so a test decides which host or address the hold's
// plan has to add to the service's own.
std::string wireGuardProfile(const std::string& endpoint) {
  return "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\nAddress = 10.8.0.2/32\n\n"
         "[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nAllowedIPs = 0.0.0.0/0\nEndpoint = " +
         endpoint + "\n";
}

// `extra` is pasted in just before the closing brace, so it must bring its own leading comma. The
// blanks around the ipv6 value are deliberate input: the plan is expected to list it trimmed.
ActiveServicePtr service(const std::string& extra = "") {
  return ActiveService::fromJson(json::parse(R"({"id": "svc-1", "ipv4": "203.0.113.10", "ipv6": " 2001:db8::10 ",
                                                 "relay_ipv4": "198.51.100.20")" + extra + "}").value());
}

// Base64 text has no quotes or backslashes, so it can go into the JSON string without escaping.
ActiveServicePtr serviceWithEndpoint(const std::string& endpoint) {
  return service(R"(, "config_base64": ")" + base64(wireGuardProfile(endpoint)) + "\"");
}

// A VLESS tunnel of the runner's proxy engine, its driver active; the tests move the engine's
// state, which the real driver reads from the fake runner's "status".
class SwitchHoldTest : public testing::ReconnectHoldTest {
 protected:
  // The old driver is made the active one because a hold remembers the driver it was taken under,
  // and finish later compares that with the active driver.
  SwitchHoldTest() {
    runner.bridge.activeProtocol = "vless";
    MyVPN::state()._selectedProtocol = VPNProtocolType::vless;
    MyVPN::state().activeProtocol = oldDriver;
  }

  void tunnelIs(int state) { runner.bridge.engineState = state; }
  // The tunnel's state changes to `state` at `after` from now.
  void tunnelAt(time::Duration after, int state) {
    // The change happens only when a test advances the executor. Several changes scheduled
    // together all count from the same moment: {4s, 7s} means 4 s and 7 s from now, not 4 s and
    // then 7 s more.
    executor.postAfter(after, [this, state] { runner.bridge.engineState = state; });
  }

  // Sets the tunnel to connected first, since nothing is armed while it is down. Callers that need
  // another state at finish must set it after this call. The check is EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  SwitchHold armedHold() {
    tunnelIs(kConnected);
    SwitchHold hold = await(MyVPN::holdForSwitch(service(), VPNProtocolType::vless));
    EXPECT_TRUE(hold.token.has_value());
    return hold;
  }

  // Runs the loop until the runner's hold is released, at most `limit`; the time it took.
  std::optional<time::Duration> untilReleased(time::Duration limit) {
    const time::MonoTime from = now();
    // Stops at the release or at the limit, whichever comes first, so the token is looked at again
    // below to tell the two apart. A hold that outlives the limit gives nullopt and cannot pass
    // for one released exactly at the limit.
    executor.advanceUntil([&] { return !Hold::ownerToken.has_value(); }, limit);
    if (Hold::ownerToken) return std::nullopt;
    return now() - from;
  }

  // Members are built in this order, so the factory creates both drivers with the executor scope
  // and the real drivers already installed. Moving the drivers above them would change what the
  // factory sees.
  toolkit::async::Executor::Scope scope{executor};
  testing::RealDrivers drivers{runner, clock};
  VpnDriver oldDriver = VPNProtocolFactory::createByType(VPNProtocolType::vless);
  VpnDriver newDriver = VPNProtocolFactory::createByType(VPNProtocolType::vless);
};

// A tunnel that is disconnecting counts as down, just like a disconnected one. The returned hold
// still names the current driver, but neither the runner's hold nor an app gate is taken.
TEST_F(SwitchHoldTest, NothingIsHeldWhileTheTunnelIsDown) {
  for (int state : {kDisconnected, 3 /* disconnecting */}) {
    tunnelIs(state);
    const SwitchHold hold = await(MyVPN::holdForSwitch(service(), VPNProtocolType::vless));
    EXPECT_FALSE(hold.token);
    EXPECT_FALSE(hold.gateToken);
    EXPECT_EQ(hold.driver, oldDriver);
  }
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_FALSE(Hold::anyGateLive());
}

TEST_F(SwitchHoldTest, ALiveTunnelIsHeldWithTheServicesAddressesAndItsConfigurationsHosts) {
  names["wg.example.test"] = {IpAddress::parse("198.51.100.30").value()};
  tunnelIs(kConnecting);
  const SwitchHold hold = await(MyVPN::holdForSwitch(serviceWithEndpoint("wg.example.test:51820"), VPNProtocolType::wireguard));
  ASSERT_EQ(hold.token, 1);
  // The app gate is the fallback for a refused arm, so a hold with the runner's token has no gate
  // token.
  EXPECT_FALSE(hold.gateToken);
  EXPECT_EQ(hold.driver, oldDriver);
  ASSERT_TRUE(hold.plan);
  EXPECT_EQ(hold.plan->nodes, (std::vector<std::string>{"203.0.113.10", "2001:db8::10", "198.51.100.20", "198.51.100.30"}));
  EXPECT_EQ(hold.plan->engine, "wireguard");
  // The profile's only name was resolved while planning, so DNS need not be let through.
  EXPECT_FALSE(hold.plan->allowDns);
  EXPECT_FALSE(hold.plan->excludeSelf);
  EXPECT_TRUE(runner.hold.armed());
  EXPECT_EQ(runner.hold.nodes(), hold.plan->nodes);
  EXPECT_TRUE(logs.contains("[KorvelTrace] switch to svc-1/wireguard: hold armed"));
  EXPECT_TRUE(Hold::mustWait("https://api.korvelvpn.test/api/services"));
}

TEST_F(SwitchHoldTest, ThePlanListsAnAddressOnceAndLetsDnsThroughForANameWithoutAnswer) {
  // The profile's endpoint equals the service's IPv4 address, so the plan has three nodes, not
  // four. The last argument comes back as excludeSelf.
  ReconnectHoldPlan same = await(MyVPN::_reconnectHoldPlan(serviceWithEndpoint("203.0.113.10:51820"),
                                                           VPNProtocolType::wireguard, true));
  EXPECT_EQ(same.nodes, (std::vector<std::string>{"203.0.113.10", "2001:db8::10", "198.51.100.20"}));
  EXPECT_FALSE(same.allowDns);
  EXPECT_TRUE(same.excludeSelf);

  // `names` has no entry for this host, so the lookup brings no address: the nodes stay the
  // service's own three, and allowDns is set instead.
  ReconnectHoldPlan unresolved = await(MyVPN::_reconnectHoldPlan(serviceWithEndpoint("gone.example.test:51820"),
                                                                 VPNProtocolType::wireguard, false));
  EXPECT_TRUE(unresolved.allowDns);
  EXPECT_EQ(unresolved.nodes.size(), 3u);

  ReconnectHoldPlan noKind = await(MyVPN::_reconnectHoldPlan(serviceWithEndpoint("gone.example.test:1"), std::nullopt, false));
  EXPECT_FALSE(noKind.allowDns);
  EXPECT_EQ(noKind.engine, "draxo");
  // Three plans, one lookup: the first endpoint is a literal address, the second a name, and the
  // third plan has no kind, so its profile is not opened and its name never looked up.
  EXPECT_EQ(lookups, std::vector<std::string>{"gone.example.test"}) << "no configuration is read without a kind";
}

// A refused arm still gives a hold: the app gate, under which the switch goes on with the
// app's own requests held and its own work let through.
TEST_F(SwitchHoldTest, ARefusedArmGivesAnAppGateUnderWhichTheSwitchGoesOn) {
  tunnelIs(kConnected);
  // Makes the runner refuse the arm, which sends holdForSwitch down its fallback path.
  runner.hold.failArmsAt = "engine open";
  const SwitchHold hold = await(MyVPN::holdForSwitch(service(), VPNProtocolType::vless));
  EXPECT_FALSE(hold.token);
  ASSERT_TRUE(hold.gateToken);
  // Gate tokens are negative while the runner's tokens in these tests are 1 and 2, so one cannot
  // be taken for the other.
  EXPECT_LT(*hold.gateToken, 0);
  EXPECT_FALSE(hold.plan);
  EXPECT_TRUE(Hold::appGateLive());

  const std::string url = "https://api.korvelvpn.test/api/services/svc-1/configuration";
  EXPECT_TRUE(Hold::mustWait(url)) << "the app's other requests wait";
  // The same URL waits outside run() and passes inside it, so the decision hangs on who is asking
  // and not on the address.
  const bool inside = await(hold.run([&] { return toolkit::async::makeReadyFuture(Hold::mustWait(url)); }));
  EXPECT_FALSE(inside) << "the switch's own work goes";

  settle(hold.finish(true));
  EXPECT_FALSE(Hold::appGateLive()) << "finish closes the gate";
  EXPECT_TRUE(hold.finished());
}

// Pre-enrolment fails in this setup with a StateError. The switch is not given up for that: the
// work is left to the connect, and the hold is armed with the app excluded so that its requests
// can still get out.
TEST_F(SwitchHoldTest, ADraxoSwitchPreEnrolsFirstAndAFailedPreEnrolmentLetsTheAppOut) {
  tunnelIs(kConnected);
  const SwitchHold hold = await(MyVPN::holdForSwitch(service(), VPNProtocolType::korvelDraxo));
  EXPECT_TRUE(logs.contains("[DRAXO] DRAXO pre-enroll deferred to the connect: StateError"));
  ASSERT_TRUE(hold.plan);
  EXPECT_TRUE(hold.plan->excludeSelf);
  EXPECT_EQ(hold.plan->engine, "draxo");
  EXPECT_TRUE(fakes::boolArgument(*runner.hold.lastCall("arm"), "excludeSelf"));
  // The hold must go before the next one is taken, or the checks below would run on top of it.
  settle(Hold::releaseAll());

  // A check counts as pre-enrolled and not user-initiated: the app stays held.
  logs.clear();
  const SwitchHold check = await(MyVPN::holdForCheck(service(), VPNProtocolType::korvelDraxo));
  EXPECT_FALSE(logs.containsFragment("pre-enroll"));
  EXPECT_FALSE(check.plan->excludeSelf);
  settle(Hold::releaseAll());

  // A free service's user-initiated switch reaches the backend; the caller can ask for it too.
  const ActiveServicePtr free = ActiveService::fromJson(json::parse(R"({"id": "free:s1", "tier": "free"})").value());
  // excludeSelf has three sources in this test: the deferred pre-enrolment above, a free service
  // here, and the caller's needsApiInWindow option below.
  EXPECT_TRUE(await(MyVPN::holdForSwitch(free, VPNProtocolType::vless)).plan->excludeSelf);
  settle(Hold::releaseAll());
  EXPECT_TRUE(await(MyVPN::holdForSwitch(service(), VPNProtocolType::vless, {.needsApiInWindow = true})).plan->excludeSelf);
}

// The failure is logged and turned into a hold with no tokens, so the caller gets a usable object
// and no exception, even when there is no service at all.
TEST_F(SwitchHoldTest, AnErrorTakingTheHoldGivesAHoldWithoutTokens) {
  tunnelIs(kConnected);
  const SwitchHold hold = await(MyVPN::holdForSwitch(nullptr, VPNProtocolType::vless));
  EXPECT_FALSE(hold.token);
  EXPECT_FALSE(hold.gateToken);
  EXPECT_TRUE(logs.contains("[VPN] switch hold not armed: StateError: no service to switch to"))
      << ::testing::PrintToString(logs.formatted());
}

// How the orphan watch ends a hold whose switch is over: the tunnel's states over time
// (changes at moments after finish), and when the hold is released.
struct OrphanCase {
  const char* name;
  int startState;
  // Offsets counted from just before finish, not from the previous change.
  std::vector<std::pair<time::Duration, int>> changes;
  time::Duration released;  // after finish
};

// finish(false) leaves the hold armed and hands it to a watch that reads the tunnel's state about
// every 250 ms. A connected reading releases at once, 5 s of down readings in a row release too,
// and connecting resets that count. Down from the start gives 250 ms + 5 s = 5250 ms. Down until 4
// s has only 3.75 s of idle time when connecting resets it, so the release waits for connected at
// 7 s. Connecting until 10 s and then down gives 10 s + 5 s = 15 s.
TEST_F(SwitchHoldTest, AnOrphanedHoldIsReleasedWhenTheTunnelSettlesOrGoesQuiet) {
  const OrphanCase cases[] = {
      {"down from the start: 5 s after the first reading", kDisconnected, {}, 5250ms},
      {"connected at once: the first reading", kConnected, {}, 250ms},
      {"connecting, then connected", kConnecting, {{3s, kConnected}}, 3s},
      {"connecting holds the idle clock, then down", kConnecting, {{10s, kDisconnected}}, 15s},
      {"down, then connecting again, then up", kDisconnected, {{4s, kConnecting}, {7s, kConnected}}, 7s},
      {"connecting for good: the watch's 150 s", kConnecting, {}, 150s},
  };
  for (const OrphanCase& c : cases) {
    settle(Hold::releaseAll());
    // Cases that end with the tunnel down raise this count, and at two the next arm is refused.
    // Without the reset a later case would get no token from armedHold.
    Hold::unconfirmedHolds = 0;
    const SwitchHold hold = armedHold();
    tunnelIs(c.startState);
    for (const auto& [after, state] : c.changes) tunnelAt(after, state);
    settle(hold.finish(false));
    EXPECT_TRUE(Hold::orphaned) << c.name;
    // Orphaning frees the app's own requests straight away, although the runner's hold stays armed
    // until the watch releases it.
    EXPECT_FALSE(Hold::mustWait("https://api.korvelvpn.test/api/services")) << c.name << ": the app's requests go";
    EXPECT_EQ(untilReleased(200s), c.released) << c.name;
    // ownerToken is cleared on the app's side; running the loop lets the release reach the runner
    // before its state is checked.
    runLoop();
    EXPECT_FALSE(runner.hold.armed() && runner.hold.token() == hold.token) << c.name;
  }
}

// While an apply lease is open the watch neither reads the status nor counts idle time. The lease
// ends at 20 s, so 5 s of idle time plus a polling step put the release between 25 s and 26 s.
TEST_F(SwitchHoldTest, AnApplyInProgressKeepsTheOrphanWatchFromCountingIdleTime) {
  const SwitchHold hold = armedHold();
  tunnelIs(kDisconnected);
  MyVPN::state().activeApplyLeases = 1;
  executor.postAfter(20s, [] { MyVPN::state().activeApplyLeases = 0; });
  settle(hold.finish(false));
  const time::MonoTime finishedAt = now();
  // Drops the calls made while arming, so that the first "status" left is the watch's own.
  runner.vpn.clearCalls();
  const std::optional<time::Duration> released = untilReleased(60s);
  ASSERT_TRUE(released);
  EXPECT_GE(*released, 25s) << "idle counted only from the end of the apply";
  EXPECT_LT(*released, 26s);
  ASSERT_FALSE(runner.vpn.calls("status").empty());
  EXPECT_GE(runner.vpn.calls("status").front().at, finishedAt + 20s) << "no status read while the apply runs";
}

TEST_F(SwitchHoldTest, TheOrphanWatchNeverReleasesAHoldSomebodyElseArmedMeanwhile) {
  const SwitchHold hold = armedHold();
  tunnelIs(kDisconnected);
  settle(hold.finish(false));
  // Well short of the 5.25 s at which the watch would release, so the first hold is still there
  // when the second is armed over it.
  executor.advance(2s);
  const std::optional<int> other = arm();
  ASSERT_EQ(other, 2);
  // Far past the first hold's release time. The watch has to notice that the owner is now token 2
  // and stop without sending any release, not even one for its old token.
  executor.advance(60s);
  EXPECT_EQ(Hold::ownerToken, 2);
  EXPECT_TRUE(runner.hold.armed());
  EXPECT_EQ(runner.hold.token(), 2);
  EXPECT_EQ(runner.hold.callCount("release"), 0u);
}

struct SettleCase {
  const char* name;
  int stateAtFinish;
  std::vector<std::pair<time::Duration, int>> changes;
  // How long ending the hold should take; the tests allow up to 300 ms more for polling.
  time::Duration released;
};

// Here finish(true) does the waiting itself: its future completes when the new tunnel settles
// either way, or after 15 s if it keeps connecting. No orphan watch is involved.
TEST_F(SwitchHoldTest, ACurrentSwitchWithANewDriverReleasesWhenTheNewTunnelConnectsOrAfter15s) {
  const SettleCase cases[] = {
      {"connecting, connected after 4 s", kConnecting, {{4s, kConnected}}, 4s},
      {"connected already", kConnected, {}, 0s},
      {"connecting for good", kConnecting, {}, 15s},
      {"down at finish: at once", kDisconnected, {}, 0s},
      {"connecting, then down", kConnecting, {{2s, kDisconnected}}, 2s},
  };
  for (const SettleCase& c : cases) {
    settle(Hold::releaseAll());
    Hold::unconfirmedHolds = 0;
    // The previous case left newDriver active. If the hold were taken under that one, finish would
    // see no change of driver and would orphan it.
    MyVPN::state().activeProtocol = oldDriver;
    const SwitchHold hold = armedHold();
    MyVPN::state().activeProtocol = newDriver;  // the switch's connect started a new driver
    tunnelIs(c.stateAtFinish);
    for (const auto& [after, state] : c.changes) tunnelAt(after, state);
    const time::MonoTime from = now();
    // Kept as a future so that the orphaned flag can be checked while the wait is still going on.
    auto finished = hold.finish(true);
    EXPECT_FALSE(Hold::orphaned) << c.name;
    settle(finished);
    EXPECT_FALSE(Hold::ownerToken) << c.name;
    const time::Duration took = now() - from;
    EXPECT_GE(took, c.released) << c.name;
    EXPECT_LT(took, c.released + 300ms) << c.name;
  }
}

// A changed active driver is what tells finish that the switch raised a tunnel. With the same
// driver still there it has nothing new to wait for, so even finish(true) orphans the hold.
TEST_F(SwitchHoldTest, ASwitchThatBroughtNoNewDriverOrphansItsHold) {
  const SwitchHold hold = armedHold();
  settle(hold.finish(true));  // activeProtocol is still the hold's driver
  EXPECT_TRUE(Hold::orphaned);
  settle(hold.finish(true));
  EXPECT_TRUE(Hold::orphaned) << "a second finish does nothing";
}

// Unlike a switch, a check expects no new driver: the hold ends by the state of the tunnel already
// there, at once if it is settled and within 15 s if it is reconnecting.
TEST_F(SwitchHoldTest, ACheckHoldEndsAtOnceOrAfterTheReconnectingTunnelSettles) {
  const SettleCase cases[] = {
      {"connected: at once", kConnected, {}, 0s},
      {"down: at once", kDisconnected, {}, 0s},
      {"reconnecting, up after 6 s", kConnecting, {{6s, kConnected}}, 6s},
      {"reconnecting for good: 15 s", kConnecting, {}, 15s},
  };
  for (const SettleCase& c : cases) {
    settle(Hold::releaseAll());
    Hold::unconfirmedHolds = 0;
    // The last case may have left the tunnel down or connecting; a down one would give no token
    // here.
    tunnelIs(kConnected);
    const SwitchHold hold = await(MyVPN::holdForCheck(service(), VPNProtocolType::vless));
    ASSERT_TRUE(hold.token) << c.name;
    tunnelIs(c.stateAtFinish);
    for (const auto& [after, state] : c.changes) tunnelAt(after, state);
    const time::MonoTime from = now();
    settle(MyVPN::endCheckHold(hold));
    EXPECT_FALSE(Hold::ownerToken) << c.name;
    EXPECT_GE(now() - from, c.released) << c.name;
    EXPECT_LT(now() - from, c.released + 300ms) << c.name;
  }

  // A check under an app gate closes its gate.
  tunnelIs(kConnected);
  runner.hold.failArmsAt = "engine open";
  const SwitchHold gated = await(MyVPN::holdForCheck(service(), VPNProtocolType::vless));
  ASSERT_TRUE(gated.gateToken);
  settle(MyVPN::endCheckHold(gated));
  EXPECT_FALSE(Hold::appGateLive());
}

// Each round arms a hold and lets the watch release it with the tunnel down, which raises
// unconfirmedHolds by one. At two the next switch is refused the runner's hold, even with the
// tunnel up, and falls back to the app gate.
TEST_F(SwitchHoldTest, HoldsEndingWithoutATunnelRefuseTheThirdUntilOneEndsConnected) {
  for (int i = 0; i < 2; ++i) {
    const SwitchHold hold = armedHold();
    tunnelIs(kDisconnected);
    settle(hold.finish(false));
    ASSERT_TRUE(untilReleased(10s)) << i;
  }
  EXPECT_EQ(Hold::unconfirmedHolds, 2);
  tunnelIs(kConnected);
  const SwitchHold refused = await(MyVPN::holdForSwitch(service(), VPNProtocolType::vless));
  EXPECT_FALSE(refused.token);
  EXPECT_TRUE(refused.gateToken) << "the switch still gets the app gate";
  settle(refused.finish(true));

  // A successful connect's watch sees the tunnel connected: holds are armed again.
  settle(MyVPN::_confirmSeriesEnd());
  EXPECT_EQ(Hold::unconfirmedHolds, 0);
  EXPECT_TRUE(await(MyVPN::holdForSwitch(service(), VPNProtocolType::vless)).token);
}

TEST_F(SwitchHoldTest, ALaterConnectReleasesTheOrphanedHoldOnceTheTunnelIsUp) {
  const SwitchHold hold = armedHold();
  tunnelIs(kConnecting);
  settle(hold.finish(false));
  tunnelAt(1s, kConnected);
  // Set by hand so that the reset to zero below is visible.
  Hold::unconfirmedHolds = 1;
  // Waits through the connecting second and releases once the tunnel is up. Since the hold ended
  // connected, the count of unconfirmed ones starts over.
  settle(MyVPN::_releaseOrphanedHold());
  EXPECT_FALSE(Hold::ownerToken);
  EXPECT_EQ(Hold::unconfirmedHolds, 0);
  settle(MyVPN::_releaseOrphanedHold());  // no owner: nothing
}

// Connecting is the answer for "not settled yet": it is what comes back when the limit runs out, 3
// s here, or when the caller's predicate says to stop waiting. A down reading means failed,
// without waiting for the limit.
TEST_F(SwitchHoldTest, TheHoldOutcomeIsTheFirstSettledReadingOrConnecting) {
  tunnelIs(kConnecting);
  tunnelAt(2s, kConnected);
  EXPECT_EQ(await(MyVPN::_awaitHoldOutcome(10s)), MyVPN::HoldOutcome::connected);
  tunnelIs(kDisconnected);
  EXPECT_EQ(await(MyVPN::_awaitHoldOutcome(10s)), MyVPN::HoldOutcome::failed);
  tunnelIs(kConnecting);
  const time::MonoTime from = now();
  EXPECT_EQ(await(MyVPN::_awaitHoldOutcome(3s)), MyVPN::HoldOutcome::connecting);
  EXPECT_GE(now() - from, 3s);
  EXPECT_EQ(await(MyVPN::_awaitHoldOutcome(10s, [] { return false; })), MyVPN::HoldOutcome::connecting);
}

// A plain rearm works only until finish. With appOutside it also renews a finished hold and
// excludes the app, but it still needs a token, so a default-made SwitchHold is refused either
// way.
TEST_F(SwitchHoldTest, RenewingTheSwitchHoldLetsTheAppOutOnlyWhenAsked) {
  const SwitchHold hold = armedHold();
  EXPECT_TRUE(await(hold.rearm()));
  EXPECT_FALSE(fakes::boolArgument(*runner.hold.lastCall("arm"), "excludeSelf"));
  settle(hold.finish(false));
  EXPECT_FALSE(await(hold.rearm())) << "finished";
  EXPECT_TRUE(await(hold.rearm({.appOutside = true})));
  EXPECT_TRUE(fakes::boolArgument(*runner.hold.lastCall("arm"), "excludeSelf"));
  EXPECT_FALSE(await(SwitchHold().rearm({.appOutside = true}))) << "no token";
}

TEST(SwitchHoldEngine, TheEngineWordOfEachKind) {
  // Kinds with no engine word of their own, such as softether, get the same word as no kind at
  // all, and the proxy kinds share "xray". A new kind needs a row here to be covered.
  const std::pair<std::optional<VPNProtocolType>, const char*> cases[] = {
      {std::nullopt, "draxo"},
      {VPNProtocolType::korvelDraxo, "draxo"},
      {VPNProtocolType::korvel, "wireguard"},
      {VPNProtocolType::wireguard, "wireguard"},
      {VPNProtocolType::hysteria, "hysteria"},
      {VPNProtocolType::xray, "xray"},
      {VPNProtocolType::v2ray, "xray"},
      {VPNProtocolType::vless, "xray"},
      {VPNProtocolType::vlessXhttp, "xray"},
      {VPNProtocolType::shadowsocks, "xray"},
      {VPNProtocolType::outlineVpn, "xray"},
      {VPNProtocolType::socks5, "xray"},
      {VPNProtocolType::openvpn, "openvpn"},
      {VPNProtocolType::softether, "draxo"},
      {VPNProtocolType::lightway, "draxo"},
      {VPNProtocolType::trustTunnel, "draxo"},
  };
  for (const auto& [kind, word] : cases) {
    EXPECT_EQ(MyVPN::holdEngineFor(kind), word) << (kind ? vpnProtocolTypeName(*kind) : "none");
  }
}

}  // namespace
}  // namespace korvel::app
