// The native start gate and the receipts and fences behind it, against the fake runner.

#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include "app/services/connection/tests/controller_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::FakeServiceState;
using toolkit::async::Future;

// Names one physical Draxo operation; the tests check that the disconnect sent to the engine
// carries this same id.
constexpr const char* kOperation = "0123456789abcdef0123456789abcdef";

class NativeStartTest : public testing::ControllerTest {
 protected:
  // A start through the gate with the WireGuard driver: `current` is its caller's test.
  struct Start {
    // The flags and the counter are shared pointers because Start is copied into the step and
    // returned by value. All copies must see the same values, so that a test can set current to
    // false while the start is still waiting.
    std::shared_ptr<bool> current = std::make_shared<bool>(true);
    // Tells the gate whether the native start has gone out. A step sets it just before it calls
    // the driver.
    std::shared_ptr<bool> issued = std::make_shared<bool>(false);
    // Counts the runs of the step; zero after an answer proves that the gate refused or skipped
    // the start.
    std::shared_ptr<int> steps = std::make_shared<int>(0);
    VpnDriver driver = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
    Future<ConnectResult> answer;
  };
  // Sends a start into the gate at once and returns its handle. Without a step of its own it marks
  // the start as issued and connects with the sample profile; a given step replaces that part, but
  // is still counted.
  Start start(std::function<Future<ConnectResult>(Start&)> step = nullptr) {
    Start s;
    // The copy of s is taken before the answer is assigned, so a step must not use s.answer. The
    // lambda is mutable because a step takes its Start by non-const reference.
    auto stepFn = [s, step]() mutable -> Future<ConnectResult> {
      ++*s.steps;
      if (step) return step(s);
      *s.issued = true;
      return s.driver->connect(testing::kWireGuardProfile);
    };
    // Both tests read through copied pointers each time the gate asks, so it sees the present
    // value and not the one at the time of the call.
    s.answer = MyVPN::_runNativeStart(
        s.driver, [c = s.current] { return *c; }, [i = s.issued] { return *i; }, stepFn);
    return s;
  }
};

TEST_F(NativeStartTest, StartsRunOneAfterAnotherAndASupersededOneSkipsItsStep) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  Start first = start();
  // Puts the first start into the engine, where the held reply keeps it, before the other two line
  // up behind it.
  executor.runUntilIdle();
  Start second = start();
  Start third = start([](Start& s) {
    *s.issued = true;
    return s.driver->connect(testing::kWireGuardProfile);
  });
  executor.runUntilIdle();
  EXPECT_EQ(*second.steps, 0) << "waits behind the first";
  *second.current = false;
  runner.vpn.nextHeld("wireguardConnect")->release();
  EXPECT_TRUE(await(first.answer).succeeded());
  // The second start was made stale while waiting, so the gate answers for it without running its
  // step. The third still gets its turn, which shows that a skipped start passes the queue on.
  EXPECT_EQ(await(second.answer).reason, ConnectResultReason::superseded);
  EXPECT_EQ(*second.steps, 0);
  EXPECT_TRUE(await(third.answer).succeeded());
  EXPECT_EQ(*third.steps, 1);
}

TEST_F(NativeStartTest, AStepThatFailsDoesNotBlockTheNext) {
  // The step returns a failed future rather than a ConnectResult, so the error has to travel
  // through the gate to the caller without stopping the queue.
  Start failing = start([](Start&) -> Future<ConnectResult> {
    return toolkit::async::makeFailedFuture<ConnectResult>(std::make_exception_ptr(std::runtime_error("step failed")));
  });
  Start next = start();
  EXPECT_TRUE(settle(failing.answer).hasError());
  EXPECT_TRUE(await(next.answer).succeeded());
  // The tail may be empty or already finished. A tail that is still pending would hold up the
  // starts that come after it.
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStartTail.has_value() &&
               !MyVPN::state().nativeStartStop._nativeStartTail->isReady());
}

TEST_F(NativeStartTest, AStartWaitsForEveryStopInFlight) {
  // A tunnel has to be up first, or the disconnect would have nothing to hold.
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard)));
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  auto stop = MyVPN::disconnect();
  executor.runUntilIdle();
  Start next = start();
  executor.runUntilIdle();
  // The start is current and no other start is ahead of it; the held stop alone keeps its step
  // from running.
  EXPECT_EQ(*next.steps, 0);
  runner.vpn.nextHeld("wireguardDisconnect")->release();
  EXPECT_TRUE(await(stop));
  EXPECT_TRUE(await(next.answer).succeeded());
}

TEST_F(NativeStartTest, ADraxoCleanupFailureFencesStartsUntilEveryEngineIsDisconnected) {
  auto driver = std::make_shared<DraxoVPNProtocol>();
  // The start is reported as not issued, so the fence below comes from the DRAXO_CLEANUP_FAILED
  // code in the detail.
  auto cleanup = MyVPN::_runNativeStart(
      driver, [] { return true; }, [] { return false; },
      [] {
        return toolkit::async::makeReadyFuture(
            ConnectResult{ConnectResultReason::platformRejected, "DRAXO_CLEANUP_FAILED: adapter still owned"});
      });
  // The start that raises the fence still hands its caller the engine's own detail; only later
  // starts get the text about the unconfirmed shutdown.
  EXPECT_EQ(await(cleanup).detail, "DRAXO_CLEANUP_FAILED: adapter still owned");
  EXPECT_TRUE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);

  // A tunnel is still up: refused, the step never runs.
  runner.vpn.setWireguardService(FakeServiceState::running);
  Start refused = start();
  // The refusal has its own reason and detail, so a caller can tell a pending shutdown from a
  // failed start.
  EXPECT_EQ(await(refused.answer), (ConnectResult{ConnectResultReason::unknown, MyVPN::kShutdownNotConfirmed}));
  EXPECT_EQ(*refused.steps, 0);
  EXPECT_TRUE(MyVPN::isPreviousStopPending(await(refused.answer).detail));
  EXPECT_TRUE(traced("native start: previous shutdown still unconfirmed, an engine is not disconnected"));

  // Every engine disconnected: the fence lifts and the start runs.
  runner.vpn.setWireguardService(FakeServiceState::absent);
  // Nothing clears the fence by hand. Each start that meets it asks the engines again, so this one
  // lifts it and then runs.
  Start runs = start();
  EXPECT_TRUE(await(runs.answer).succeeded());
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  EXPECT_TRUE(traced("native start: unconfirmed shutdown released, every engine is disconnected"));
}

TEST_F(NativeStartTest, AStartThatSucceedsAfterAStopWasAskedStopsItsOwnTunnel) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto connect = MyVPN::connect(testing::base64Of(testing::kWireGuardProfile));
  executor.runUntilIdle();
  // Makes sure the start has reached the engine; a stop before that point would test the queue
  // instead.
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardConnect"));
  // The customer stops while the start is in the engine; the stop finds nothing up yet.
  auto stop = MyVPN::disconnect({.source = DisconnectSource::user});
  runner.vpn.nextHeld("wireguardConnect")->release();
  (void)await(stop);
  // The engine start itself succeeds after the release, but the customer's stop is newer, so the
  // connect is reported as failed.
  EXPECT_FALSE(await(connect));
  // The stale start may still be stopping its tunnel after its caller was answered.
  executor.runUntilIdle();
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent) << "the stale start's tunnel was stopped";
  EXPECT_TRUE(runner.bridge.idle());
}

TEST_F(NativeStartTest, AFailedDraxoStartStopsItsPhysicalOperationByItsId) {
  // The Draxo client issues its operation and hands back its stop; then the start fails.
  auto driver = std::make_shared<DraxoVPNProtocol>();
  // Empty until the step has run. The gate therefore gets a function that reads it, not the value.
  // The lambdas hold it by reference, so the start must end before this variable does.
  PhysicalStop physical;
  auto started = MyVPN::_runNativeStart(
      driver, [] { return true; }, [] { return true; },
      [this, driver, &physical] {
        stageDraxoOperation(kOperation);
        physical = stopOf(kOperation);
        // Files the receipt under the driver with the present account scope and intent, the three
        // things a later lookup compares.
        MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
            driver, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, physical});
        return toolkit::async::makeReadyFuture(ConnectResult{ConnectResultReason::timeout, "DRAXO_START_TIMEOUT: slow"});
      },
      [&physical] { return physical; });
  // The stop was confirmed, so the caller keeps the original reason. The second half of the test
  // shows the other outcome.
  EXPECT_EQ(await(started).reason, ConnectResultReason::timeout);
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kOperation);
  EXPECT_TRUE(runner.draxo.drained(kOperation));
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  EXPECT_TRUE(MyVPN::state().nativeStartStop._physicalReceipts.empty()) << "a confirmed stop forgets its receipt";

  // When that stop is not confirmed, the start is answered with the pending shutdown.
  runner.draxo.stopsConfirm = false;
  // A new id keeps the two halves apart: the drained first operation cannot pass for the stop of
  // the second.
  const std::string second = "fedcba9876543210fedcba9876543210";
  auto unconfirmed = MyVPN::_runNativeStart(
      driver, [] { return true; }, [] { return true; },
      [this, &physical, second] {
        // No receipt is filed this time; the gate gets the stop only from the function passed as
        // the last argument.
        stageDraxoOperation(second);
        physical = stopOf(second);
        return toolkit::async::makeReadyFuture(ConnectResult{ConnectResultReason::platformRejected, "refused"});
      },
      [&physical] { return physical; });
  // The driver's "refused" is replaced, because the unconfirmed stop now matters more to the
  // caller: the fence is up, and the next start has to pass it.
  EXPECT_EQ(await(unconfirmed), (ConnectResult{ConnectResultReason::unknown, MyVPN::kShutdownNotConfirmed}));
  EXPECT_TRUE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
}

// The controller's connect files the receipt the Draxo driver hands back once its physical
// start is issued (the test plays the Draxo client's start); the failed start is then
// stopped through exactly that receipt.
TEST_F(NativeStartTest, AConnectFilesTheReceiptOfItsDraxoStartAndStopsItWhenTheStartFails) {
  // Holds the driver at its first question to the engine. This gives the test time to play the
  // physical start while the connect is still in flight.
  runner.draxo.script("capabilities", {Reply::hold()});
  auto connect = MyVPN::connectService(
      service(R"({"id":"d1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})"), std::nullopt);
  executor.runUntilIdle();
  const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(MyVPN::state().activeProtocol);
  ASSERT_TRUE(draxo) << "the start step made the Draxo driver active";
  EXPECT_EQ(draxo->serviceId, "d1");
  // The hook must be in place before the driver goes on, since it is the way the stop of a
  // physical start reaches the controller.
  ASSERT_TRUE(draxo->onPhysicalStart);
  stageDraxoOperation(kOperation);
  draxo->onPhysicalStart(stopOf(kOperation));
  ASSERT_EQ(MyVPN::state().nativeStartStop._physicalReceipts.count(MyVPN::state().activeProtocol), 1u);
  // The receipt carries the intent of this connect; under another intent the lookup would not
  // return it.
  EXPECT_EQ(MyVPN::state().nativeStartStop._physicalReceipts.at(MyVPN::state().activeProtocol).intent,
            MyVPN::state().intentRevision);
  EXPECT_TRUE(draxo->isCurrent());
  // The driver now goes on to the device key, which is missing because nobody is signed in, and
  // the start fails with an operation already filed.
  runner.draxo.nextHeld("capabilities")->release();
  EXPECT_FALSE(await(connect));
  // Signed out, the driver has no device key to start with.
  EXPECT_EQ(MyVPN::state().lastConnectResult->detail,
            std::string(DraxoVPNProtocol::kDeviceKeyUnavailable) + "StateError");
  // Exactly one stop: the receipt must not be used a second time by another clean-up path.
  ASSERT_EQ(runner.draxo.callCount("disconnect"), 1u);
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kOperation);
  EXPECT_TRUE(runner.draxo.drained(kOperation));
  EXPECT_TRUE(MyVPN::state().nativeStartStop._physicalReceipts.empty());
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  EXPECT_FALSE(draxo->isCurrent()) << "the attempt is over";
}

// ---- receipts and the fence

TEST_F(NativeStartTest, AReceiptIsUsedOnlyForItsIntentAndItsAccount) {
  // Signed in before the receipt is filed, so its scope belongs to owner-a.
  signIn("owner-a");
  auto driver = std::make_shared<DraxoVPNProtocol>();
  // This stop is never requested here; the test only compares which object the lookup returns.
  const PhysicalStop stop = makePhysicalStop([](PhysicalStopRequest) { return toolkit::async::makeReadyFuture(true); });
  MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
      driver, PhysicalReceipt{testing::captureScopeForTest(), 7, stop});
  const AccountRequestScope scope = testing::captureScopeForTest();
  // Driver, intent and scope all have to match. With the receipt filed under 7, asking for 7 finds
  // it, while 8 or another driver finds nothing.
  EXPECT_EQ(MyVPN::_physicalStopFor(driver, 7, scope), stop);
  EXPECT_EQ(MyVPN::_physicalStopFor(driver, 8, scope), nullptr);
  EXPECT_EQ(MyVPN::_physicalStopFor(std::make_shared<DraxoVPNProtocol>(), 7, scope), nullptr);
  signOut();
  EXPECT_EQ(MyVPN::_physicalStopFor(driver, 7, testing::captureScopeForTest()), nullptr) << "its account signed out";
  signIn("owner-b");
  // A second account does not bring the receipt back, although it is still stored until the next
  // line removes it.
  EXPECT_EQ(MyVPN::_physicalStopFor(driver, 7, testing::captureScopeForTest()), nullptr);
  // Forgetting goes by the stop itself, so the caller needs neither the driver nor the intent.
  MyVPN::_forgetPhysicalStop(stop);
  EXPECT_TRUE(MyVPN::state().nativeStartStop._physicalReceipts.empty());
}

TEST_F(NativeStartTest, QueuedConfirmations) {
  const VpnDriver driver = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
  // One at a time: the second answers false at once and leaves the first running.
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  // Its disconnect is held, so this confirmation is still open when the second one is asked for.
  auto first = MyVPN::_confirmQueuedNativeStop(driver, testing::captureScopeForTest());
  auto second = MyVPN::_confirmQueuedNativeStop(driver, testing::captureScopeForTest());
  executor.runUntilIdle();
  ASSERT_TRUE(second.isReady());
  EXPECT_FALSE(second.value());
  EXPECT_FALSE(first.isReady());
  runner.vpn.nextHeld("wireguardDisconnect")->release();
  EXPECT_TRUE(await(first));
  // The refused second request must not raise the fence; the first one confirmed the stop.
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);

  // The engine stopped, but its status stays silent past the budget: not confirmed.
  runner.vpn.script("wireguardStatus", {Reply::behave(), Reply::after(7s, Reply::value("connecting"))});
  // The first status query is answered normally and the next one only after seven seconds, which
  // is too late for the confirmation.
  EXPECT_FALSE(await(MyVPN::_confirmQueuedNativeStop(driver, testing::captureScopeForTest())));
  EXPECT_TRUE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed);
  // The witness is dropped on failure too, so that it does not outlive its confirmation.
  EXPECT_FALSE(MyVPN::state().nativeStartStop._queuedCleanupWitness);
}

TEST_F(NativeStartTest, TheFenceTest) {
  const auto current = [] { return true; };
  MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
  // All engines are down, so the check passes, although the flag is set: it asks the engines and
  // does not read the flag.
  EXPECT_TRUE(await(MyVPN::_everyEngineDisconnected(current)));
  // The same engines are still down, but a caller that is no longer current gets false.
  EXPECT_FALSE(await(MyVPN::_everyEngineDisconnected([] { return false; })));
  // A Draxo engine that does not answer within 6 s.
  runner.draxo.setDefault("status", Reply::after(7s, Reply::behave()));
  EXPECT_FALSE(await(MyVPN::_everyEngineDisconnected(current)));
  // The seven-second reply misses the limit of six, and the engine is remembered as silent, not as
  // connected.
  EXPECT_EQ(MyVPN::state().nativeStartStop._silentFenceEngines.size(), 1u);
  // A live engine: the fence fails on it, not on silence.
  runner.vpn.setWireguardService(FakeServiceState::running);
  EXPECT_FALSE(await(MyVPN::_everyEngineDisconnected(current)));
  // The slow Draxo reply is still the default here, so the empty set shows that the earlier record
  // of silence was cleared.
  EXPECT_TRUE(MyVPN::state().nativeStartStop._silentFenceEngines.empty());
}

TEST_F(NativeStartTest, PendingStopTexts) {
  for (const char* text : {MyVPN::kPreferenceMutationNotDrained, MyVPN::kShutdownNeedsOwnedStop,
                           MyVPN::kShutdownNotConfirmed}) {
    EXPECT_TRUE(MyVPN::isPreviousStopPending(std::string(text))) << text;
  }
  // The comparison is exact: one added full stop is enough to make it an ordinary detail.
  EXPECT_FALSE(MyVPN::isPreviousStopPending(std::string(MyVPN::kShutdownNotConfirmed) + "."));
  EXPECT_FALSE(MyVPN::isPreviousStopPending(std::string("no port candidate")));
  EXPECT_FALSE(MyVPN::isPreviousStopPending(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
