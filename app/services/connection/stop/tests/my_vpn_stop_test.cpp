// Stops against the fake runner: who a stop forgets the wish for, what a late stop must not
// touch, conditional stops, the shutdown wait, and the stops of a Draxo tunnel this run did
// not start.

#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/quality/events/connection_events.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::FakeServiceState;

constexpr const char* kOperation = "0123456789abcdef0123456789abcdef";

class StopTest : public testing::ControllerTest {
 protected:
  StopTest() { prefs = await(Preferences::getInstance()); }

  void connectWireGuard(const std::string& id) {
    ASSERT_TRUE(await(MyVPN::connectService(wireGuardService(id), VPNProtocolType::wireguard)));
    executor.runUntilIdle();
    // The telemetry session opens once the connected event has its network label (read on
    // a worker); the disconnect then reports the session's length.
    ASSERT_TRUE(executor.pumpUntil([] { return ConnectionEvents::sessionOpen(); }, std::chrono::milliseconds(5000)));
  }
  std::vector<std::string> disconnectedEvents() const {
    std::vector<std::string> out;
    for (const std::string& line : logs.formatted()) {
      if (line.starts_with("[connection_events] disconnected")) out.push_back(line);
    }
    return out;
  }

  std::shared_ptr<Preferences> prefs;
};

struct SourceCase {
  DisconnectSource source;
  bool keepReconnectHold;
  bool forgetsWish;
  bool releasesHold;
  const char* event;
};

TEST_F(StopTest, TheSourceDecidesTheWishTheHoldAndTheEvent) {
  const std::vector<SourceCase> cases = {
      {DisconnectSource::user, false, true, true,
       "[connection_events] disconnected source=user service_id=s1 protocol=wireguard session_sec=0"},
      {DisconnectSource::cli, false, true, true,
       "[connection_events] disconnected source=cli service_id=s1 protocol=wireguard session_sec=0"},
      {DisconnectSource::switching, false, false, false,
       "[connection_events] disconnected source=switch service_id=s1 protocol=wireguard session_sec=0"},
      {DisconnectSource::app, false, false, true,
       "[connection_events] disconnected source=app service_id=s1 protocol=wireguard session_sec=0"},
      {DisconnectSource::user, true, true, false,
       "[connection_events] disconnected source=user service_id=s1 protocol=wireguard session_sec=0"},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(std::string(wireName(c.source)) + (c.keepReconnectHold ? " keeping the hold" : ""));
    logs.clear();
    connectWireGuard("s1");
    ASSERT_EQ(prefs->getString(VpnDesiredState::kServiceIdKey), "s1");
    ASSERT_EQ(prefs->getString(MyVPN::kActiveServiceIdKey), "s1");
    // A hold armed at the runner, as a switch arms it.
    await(ReconnectHold::releaseAll());
    ASSERT_TRUE(await(ReconnectHold::arm({.engine = "wireguard", .nodes = {"192.0.2.1"}})));
    ASSERT_TRUE(runner.hold.armed());
    const int revision = MyVPN::connectionRevision().value();

    EXPECT_TRUE(await(MyVPN::disconnect({.source = c.source, .keepReconnectHold = c.keepReconnectHold})));
    executor.runUntilIdle();
    EXPECT_FALSE(MyVPN::state().activeServiceId);
    EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveServiceIdKey));
    EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveProtocolKey));
    EXPECT_EQ(prefs->containsKey(VpnDesiredState::kServiceIdKey), !c.forgetsWish);
    EXPECT_EQ(ReconnectHold::ownerToken.has_value(), !c.releasesHold);
    EXPECT_EQ(runner.hold.armed(), !c.releasesHold) << "the runner's firewall hold";
    EXPECT_EQ(disconnectedEvents(), std::vector<std::string>{c.event});
    EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
    EXPECT_TRUE(runner.bridge.idle());
    // The last driver stays named after the stop.
    ASSERT_TRUE(MyVPN::state().activeProtocol);
    EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::wireguard);
  }
}

TEST_F(StopTest, AConnectDuringTheStopWinsAndTheLateStopTouchesNothing) {
  connectWireGuard("s1");
  logs.clear();
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  auto stop = MyVPN::disconnect({.source = DisconnectSource::user});
  executor.runUntilIdle();
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardDisconnect"));
  // The connect takes a newer revision and waits for the stop in flight.
  auto connect = MyVPN::connectService(wireGuardService("s2"), VPNProtocolType::wireguard);
  executor.runUntilIdle();
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u) << "no start while the stop is in flight";
  runner.vpn.nextHeld("wireguardDisconnect")->release();
  EXPECT_FALSE(await(stop));
  EXPECT_TRUE(await(connect));
  executor.runUntilIdle();
  EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
  EXPECT_EQ(prefs->getString(MyVPN::kActiveServiceIdKey), "s2");
  EXPECT_TRUE(disconnectedEvents().empty());
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 2u);
}

TEST_F(StopTest, ConditionalStopsFireOnlyWhileTheWorldStandsStill) {
  connectWireGuard("s1");
  const auto yes = []() -> std::optional<bool> { return true; };

  // Captured before a move, fired after the move started another tunnel.
  auto beforeMove = MyVPN::captureCurrentConditionalStop(yes, "s1");
  connectWireGuard("s2");
  const std::size_t stops = runner.vpn.callCount("wireguardDisconnect");
  EXPECT_FALSE(await(beforeMove()));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), stops);

  // Fired twice: the second answers false.
  auto once = MyVPN::captureCurrentConditionalStop(yes, "s2");
  EXPECT_TRUE(await(once()));
  EXPECT_FALSE(await(once()));

  // Fired while another stop is in flight.
  connectWireGuard("s3");
  auto later = MyVPN::captureCurrentConditionalStop(yes, "s3");
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  auto inFlight = MyVPN::_beginDisconnect(DisconnectSource::app);
  executor.runUntilIdle();
  EXPECT_FALSE(await(later()));
  runner.vpn.nextHeld("wireguardDisconnect")->release();
  EXPECT_TRUE(await(inFlight));

  // Without an active driver there is nothing to capture.
  MyVPN::state().activeProtocol.reset();
  EXPECT_FALSE(await(MyVPN::captureCurrentConditionalStop(yes, "s3")()));
}

TEST_F(StopTest, AStopItsCheckCancelsDoesNothing) {
  connectWireGuard("s1");
  const int revision = MyVPN::state().intentRevision;
  EXPECT_FALSE(await(MyVPN::disconnect({.beforeNativeStop = []() -> std::optional<bool> { return false; }})));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(MyVPN::state().intentRevision, revision);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
}

TEST_F(StopTest, TheShutdownWait) {
  // The engine stop answers false (its polls still read connected), but the tunnel is gone
  // within the 15 s wait: the stop completes.
  connectWireGuard("s1");
  runner.vpn.script("wireguardDisconnect", {Reply::value(true)});
  runner.vpn.script("wireguardStatus", std::vector<Reply>(14, Reply::value("connected")));
  runner.vpn.setDefault("wireguardStatus", Reply::value("disconnected"));
  EXPECT_TRUE(await(MyVPN::disconnect({.source = DisconnectSource::user})));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_TRUE(traced("disconnect: done stopped=true"));

  // Still up after 15 s: false, the active service kept, the give-up line with the live probe.
  runner.vpn.clearScripts();
  connectWireGuard("s2");
  runner.vpn.setDefault("wireguardDisconnect", Reply::value(true));
  runner.vpn.setDefault("wireguardStatus", Reply::value("connected"));
  const int revision = MyVPN::connectionRevision().value();
  const time::MonoTime started = clock.now();
  EXPECT_FALSE(await(MyVPN::disconnect({.source = DisconnectSource::user})));
  EXPECT_GE(clock.now() - started, 15s);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  bool gaveUp = false;
  for (const std::string& line : traces()) {
    gaveUp = gaveUp || (line.starts_with("waitUntilDisconnected: gave up, live: ") &&
                        line.find("wireguard=connected") != std::string::npos);
  }
  EXPECT_TRUE(gaveUp) << ::testing::PrintToString(traces());
}

// A Draxo tunnel the status probe adopted: the adopted driver object started no operation.
class AdoptedDraxoStopTest : public StopTest {
 protected:
  void adoptRunningDraxo() {
    stageDraxoOperation(kOperation);
    ASSERT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
    ASSERT_TRUE(MyVPN::state().activeProtocol && MyVPN::state().activeProtocol->type() == VPNProtocolType::korvelDraxo);
    MyVPN::state().activeServiceId = "d1";
  }
  std::size_t runnerStops() const { return runner.draxo.callCount("disconnect"); }
};

TEST_F(AdoptedDraxoStopTest, StopsThroughTheReceiptFiledForItsOperation) {
  adoptRunningDraxo();
  // The Draxo start of this session that issued the operation filed its receipt.
  const auto starter = std::make_shared<DraxoVPNProtocol>();
  MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
      starter, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, stopOf(kOperation)});
  EXPECT_TRUE(await(MyVPN::disconnect({.source = DisconnectSource::user})));
  ASSERT_EQ(runnerStops(), 1u);
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kOperation);
  EXPECT_TRUE(runner.draxo.drained(kOperation));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  EXPECT_TRUE(MyVPN::state().nativeStartStop._physicalReceipts.empty());
}

TEST_F(AdoptedDraxoStopTest, WithoutAReceiptTheStopTellsTheUserToQuitAndSendsNoStop) {
  adoptRunningDraxo();
  auto stop = settle(MyVPN::disconnect({.source = DisconnectSource::user}));
  ASSERT_TRUE(stop.hasError());
  try {
    std::rethrow_exception(stop.error());
  } catch (const toolkit::channels::ChannelError& e) {
    EXPECT_EQ(e.code(), DraxoVPNProtocol::kOperationUnknown);
    EXPECT_EQ(e.errorMessage(), MyVPN::kQuitToEndDraxoTunnel);
  }
  EXPECT_EQ(runnerStops(), 0u) << "no stop without the operation's id";
  EXPECT_EQ(MyVPN::state().activeServiceId, "d1");
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed) << "the next start is not fenced by it";
  EXPECT_TRUE(MyVPN::state().nativeStartStop._nativeStops.empty());
}

// A Draxo driver that started no operation while the engine runs no tunnel (a connect that
// had not reached its start yet, a driver made for the selected kind): there is nothing to
// stop, and the stop ends as a confirmed one.
TEST_F(AdoptedDraxoStopTest, WithNoTunnelInTheEngineTheStopOfADriverThatStartedNothingIsDone) {
  MyVPN::state().activeProtocol = std::make_shared<DraxoVPNProtocol>();
  MyVPN::state().activeServiceId = "d1";
  auto stop = settle(MyVPN::disconnect({.source = DisconnectSource::user}));
  ASSERT_FALSE(stop.hasError()) << toolkit::async::describe(stop.error());
  EXPECT_TRUE(stop.value());
  EXPECT_EQ(runnerStops(), 0u);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_FALSE(traced("holds no stop of the running operation"));
}

TEST_F(StopTest, AStopOfAnotherAccountsReceiptIsNotTaken) {
  signIn("owner-a");
  stageDraxoOperation(kOperation);
  const auto starter = std::make_shared<DraxoVPNProtocol>();
  MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
      starter, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, stopOf(kOperation)});
  signIn("owner-b");
  MyVPN::state().activeProtocol = std::make_shared<DraxoVPNProtocol>();
  EXPECT_TRUE(settle(MyVPN::disconnect({.source = DisconnectSource::user})).hasError());
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
}

// An unconfirmed shutdown whose Draxo engine went silent fences every start.
class SilentFenceTest : public StopTest {
 protected:
  SilentFenceTest() {
    stageDraxoOperation(kOperation);
    const auto starter = std::make_shared<DraxoVPNProtocol>();
    const AccountRequestScope scope = testing::captureScopeForTest();
    MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
        starter, PhysicalReceipt{scope, MyVPN::state().intentRevision, stopOf(kOperation)});
    // A queued confirmation of that start failed after another path had confirmed it: the
    // shutdown needs a new owned stop of that very driver.
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
    MyVPN::state().nativeStartStop._unconfirmedStop = UnconfirmedStop{scope, starter};
    // The Draxo engine hangs; the bridge's own record of the tunnel is gone, so no other
    // engine reads it.
    runner.draxo.setDefault("status", Reply::after(7s, Reply::behave()));
    runner.bridge.reset();
    // The app meanwhile holds a WireGuard driver (a start that failed, say).
    MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
  }
  bool connectRefused() {
    const bool refused = !await(MyVPN::connectService(wireGuardService("s2"), VPNProtocolType::wireguard));
    return refused && MyVPN::state().lastConnectResult->detail == MyVPN::kShutdownNeedsOwnedStop &&
           runner.vpn.callCount("wireguardConnect") == 0;
  }
};

// The customer's next stop releases it once the engine's own stop (by its operation id)
// confirms.
TEST_F(SilentFenceTest, ASilentEngineAfterAnUnconfirmedShutdownCannotLockTheUserOut) {
  EXPECT_TRUE(connectRefused());
  EXPECT_TRUE(await(MyVPN::disconnect({.source = DisconnectSource::user}))) << ::testing::PrintToString(traces());
  ASSERT_TRUE(runner.draxo.lastCall("disconnect"));
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kOperation);
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  EXPECT_FALSE(MyVPN::state().nativeStartStop._unconfirmedStop);
  EXPECT_TRUE(await(MyVPN::connectService(wireGuardService("s2"), VPNProtocolType::wireguard)));
  EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
}

// A stop of the app's own (not the customer's) leaves the fence in place.
TEST_F(SilentFenceTest, AnAppStopLeavesTheSilentFenceInPlace) {
  EXPECT_TRUE(connectRefused());
  (void)await(MyVPN::disconnect({.source = DisconnectSource::app}));
  EXPECT_TRUE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
}

}  // namespace
}  // namespace korvel::app
