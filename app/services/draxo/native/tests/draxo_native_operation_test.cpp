// The owned native operation against the fake runner: its id, the order of a stop and the
// dispatch, and what a stop waits for and reports.

#include "app/services/draxo/native/draxo_native_operation.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/hex.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;
using korvel::testing::fakes::Reply;
using Op = DraxoWindowsNativeOperation;

// Gives predictable bytes, counting up by one from the start byte. The counter goes on from one
// fill to the next and wraps to 0 after 0xff, since it is a std::uint8_t.
class FixedRandom final : public crypto::RandomSource {
 public:
  explicit FixedRandom(std::uint8_t byte) : _byte(byte) {}
  void fill(crypto::MutableByteView out) override {
    for (auto& b : out) b = _byte++;
  }

 private:
  std::uint8_t _byte;
};

// The ChannelError a future failed with, as "CODE / message".
std::string errorOf(const toolkit::async::Future<bool>& f) {
  // A future that is still pending reads as "no error" too, so a test that needs a real success
  // has to check readiness and the value as well.
  if (!f.isReady() || !f.hasError()) return "no error";
  try {
    // Rethrowing is how the stored exception gets its type back, so the ChannelError's code and
    // message can be read. An error of another type comes out as "other".
    std::rethrow_exception(f.error());
  } catch (const channels::ChannelError& e) {
    return e.code() + " / " + e.errorMessage().value_or("");
  } catch (...) {
    return "other";
  }
}

// The operations built here talk to the fake runner. The ownership callback reads `ownerCurrent`
// when it is called, so a test can flip the flag after the operation exists. The retire callback
// records ids in `retired`, which is how the tests see that a stop was confirmed for something
// that ran.
class DraxoNativeOperationTest : public testing::AppLoopTest {
 protected:
  Op::Ptr make(Op::PublishStop publish = {}) {
    return Op::create(&runner.appMessenger(), [this] { return ownerCurrent; }, std::move(publish),
                      [this](const Op::Ptr& op) { retired.push_back(op->operationId()); });
  }
  // An operation whose start was sent and answered true, as the runner would.
  Op::Ptr dispatched(bool owned = true) {
    // The order follows a real start: ownership is learned first, then the dispatch begins, then
    // the connect call is kept. The call is already complete, so a later stop has no start left to
    // wait for.
    Op::Ptr op = make();
    op->learnOwned(owned);
    op->beginDispatch();
    op->keepConnectCall(toolkit::async::makeReadyFuture(channels::MethodOutcome::success(true)));
    return op;
  }

  // Shares the fixture's executor, so running that loop also delivers the fake runner's answers.
  korvel::testing::fakes::FakeRunner runner{executor};
  // Whether the operation still owns the native session; it matters to a runner that names no
  // operations.
  bool ownerCurrent = true;
  // Ids in the order they were retired. One entry per confirmed stop is expected, and none after a
  // failed one.
  std::vector<std::string> retired;
};

TEST_F(DraxoNativeOperationTest, EveryOperationHasItsOwnLowerHexId) {
  FixedRandom random(0xf0);
  // The callbacks can stay empty because nothing but the id is read. Sixteen bytes from 0xf0 up to
  // 0xff give the 32 digits below, which also shows that the bytes keep their order.
  const Op::Ptr fixed = Op::create(&runner.appMessenger(), {}, {}, {}, &random);
  EXPECT_EQ(fixed->operationId(), "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const Op::Ptr a = make();
  const Op::Ptr b = make();
  // Without a given source the ids can't be predicted, so their form is checked (32 lower-case hex
  // digits) and that two of them differ.
  EXPECT_TRUE(crypto::isLowerHex(a->operationId(), 32)) << a->operationId();
  EXPECT_TRUE(crypto::isLowerHex(b->operationId(), 32)) << b->operationId();
  EXPECT_NE(a->operationId(), b->operationId());
}

// A stop that comes while the start is still on its way (enrolling, before the runner was
// asked whether it names operations, or before the stop was published) cancels it: the stop
// is confirmed at once, since nothing runs under the id, and the start never goes out.
TEST_F(DraxoNativeOperationTest, AStopOfAStartNeverSentCancelsItAndAsksNobody) {
  // The empty optional leaves learnOwned uncalled, as when the stop comes before the runner's
  // answer about operation names.
  for (const std::optional<bool> owned : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
    SCOPED_TRACE(owned ? (*owned ? "owned" : "not owned") : "not yet known");
    const Op::Ptr op = make();
    if (owned) op->learnOwned(*owned);
    auto stop = settle(op->stop());
    EXPECT_EQ(errorOf(stop), "no error");
    // Needed next to the line above, because errorOf also says "no error" for a future that is
    // still pending.
    EXPECT_TRUE(stop.isReady() && !stop.hasError() && stop.value());
    EXPECT_TRUE(op->stopRequested());
    EXPECT_TRUE(op->cancelledBeforeDispatch());
    // The cancelled start learns of the stop here: the dispatch throws and leaves the operation
    // undispatched, so its caller has no connect to send.
    EXPECT_THROW(op->beginDispatch(), channels::ChannelError);
    EXPECT_FALSE(op->dispatched());
  }
  // Runs whatever is still queued before the calls are counted, so a disconnect posted for later
  // would show up.
  executor.runUntilIdle();
  EXPECT_TRUE(runner.draxo.calls().empty());
  EXPECT_TRUE(retired.empty()) << "nothing ran, so there is no session to retire";
}

// The stop arrives from inside the publish callback, while publishBeforeDispatch is still on the
// stack. The handle must therefore work before the dispatch begins, and its stop must be confirmed
// without the runner.
TEST_F(DraxoNativeOperationTest, AStopWhilePublishingCancelsTheStartWithoutTheRunner) {
  std::optional<toolkit::async::Future<bool>> stopped;
  Op::Ptr op = make([&](Op::StopHandle stop) { stopped = stop({}); });
  op->learnOwned(true);
  op->publishBeforeDispatch();
  // Proves that the callback ran during publishBeforeDispatch and not at some later turn of the
  // loop.
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(await(*stopped));
  EXPECT_TRUE(op->cancelledBeforeDispatch());
  // Caught by hand and not with EXPECT_THROW, because the code is checked too: a caller can tell a
  // cancelled start from a failed one by CONNECT_CANCELLED.
  try {
    op->beginDispatch();
    ADD_FAILURE() << "dispatched after a stop";
  } catch (const channels::ChannelError& e) {
    EXPECT_EQ(e.code(), "CONNECT_CANCELLED");
  }
  executor.runUntilIdle();
  EXPECT_TRUE(runner.draxo.calls().empty());
  EXPECT_TRUE(retired.empty()) << "nothing ran, so there is no session to retire";
}

// The callback's own exception passes through to the caller, yet the operation is left in a
// settled state: no longer publishing, and with a stop requested. A later stop then confirms at
// once without a call to the runner.
TEST_F(DraxoNativeOperationTest, AFailedPublishCancelsAnOwnedStart) {
  Op::Ptr op = make([](Op::StopHandle) { throw std::runtime_error("receipt store full"); });
  op->learnOwned(true);
  EXPECT_THROW(op->publishBeforeDispatch(), std::runtime_error);
  EXPECT_FALSE(op->publishing());
  EXPECT_TRUE(op->stopRequested());
  EXPECT_TRUE(await(op->stop()));
  EXPECT_TRUE(runner.draxo.calls().empty());
}

// A stop is confirmed after three things: the runner's answer to "disconnect", the end of the
// connect call and the end of the pending renewal. The test finishes them one at a time and checks
// that the stop is still pending in between.
TEST_F(DraxoNativeOperationTest, AStopNamesTheOperationAndWaitsForTheStartAndItsRenewals) {
  Op::Ptr op = make();
  op->learnOwned(true);
  op->beginDispatch();
  // Both completers stay open until the test completes them, which keeps the start and the renewal
  // in flight while the stop runs.
  toolkit::async::Completer<channels::MethodOutcome> start(executor);
  toolkit::async::Completer<bool> renewal(executor);
  op->keepConnectCall(start.future());
  op->addPendingRenewal(renewal.future());
  runner.draxo.script("disconnect", {Reply::value(true)});

  auto stop = op->stop();
  auto again = op->stop();
  EXPECT_EQ(stop, again) << "a second stop shares the first";
  executor.runUntilIdle();
  ASSERT_EQ(runner.draxo.callCount("disconnect"), 1u);
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), op->operationId());
  EXPECT_FALSE(stop.isReady()) << "the stop reported before its start settled";
  // A start that ends in an error counts as settled just as a successful one does; the stop waits
  // for its end and not for its result.
  start.complete(channels::MethodOutcome::error("CONNECT_CANCELLED"));
  executor.runUntilIdle();
  EXPECT_FALSE(stop.isReady()) << "the stop reported before the renewal settled";
  // The renewal's failure is swallowed as well: the stop still reports true and the operation is
  // retired once.
  renewal.completeError(std::runtime_error("renewal cut"));
  EXPECT_TRUE(await(stop));
  EXPECT_EQ(retired, std::vector<std::string>{op->operationId()});
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 1u);
}

// What the runner is told: a stop for a move says so next to the operation id, through the
// operation and through the handle it publishes alike; a plain stop says nothing of it, and a
// runner that names no operations is told neither.
TEST_F(DraxoNativeOperationTest, OnlyTheStopOfAMoveTellsTheRunnerThatTheTunnelMoves) {
  struct Case {
    const char* name;
    bool owned;
    bool moving;
    bool throughHandle;
  };
  const std::vector<Case> cases = {
      {"plain", true, false, false},         {"moving", true, true, false},
      {"plain_handle", true, false, true},   {"moving_handle", true, true, true},
      {"legacy_moving", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake runner is shared by the cases, so its record is emptied to make lastCall speak of
    // the current case.
    runner.draxo.clearCalls();
    Op::StopHandle handle;
    // The handle is filled during publishBeforeDispatch, so that call has to come before the
    // handle is used. It is published for a runner without operation names too, as the assertion
    // below requires of the "legacy_moving" case.
    Op::Ptr op = make([&](Op::StopHandle published) { handle = std::move(published); });
    op->learnOwned(c.owned);
    op->publishBeforeDispatch();
    op->beginDispatch();
    op->keepConnectCall(toolkit::async::makeReadyFuture(channels::MethodOutcome::success(true)));
    runner.draxo.script("disconnect", {Reply::value(true)});
    const PhysicalStopRequest request{.moving = c.moving};
    ASSERT_TRUE(handle);
    // The empty first argument leaves the retire callback given at creation in force; the request
    // is the second argument.
    EXPECT_TRUE(await(c.throughHandle ? handle(request) : op->stop({}, request)));
    const auto sent = runner.draxo.lastCall("disconnect");
    ASSERT_TRUE(sent);
    // For "legacy_moving" the request says moving = true, yet the runner gets null arguments:
    // neither the id nor the flag is sent.
    if (!c.owned) {
      EXPECT_TRUE(sent->arguments.isNull());
      continue;
    }
    EXPECT_EQ(sent->text("operation_id"), op->operationId());
    // Looked up as a pointer to tell an absent argument from one sent as false. A plain stop has
    // to leave it out altogether.
    const channels::EncodableValue* moving = sent->argument("moving");
    if (c.moving) {
      ASSERT_NE(moving, nullptr);
      EXPECT_EQ(*moving, channels::EncodableValue(true));
    } else {
      EXPECT_EQ(moving, nullptr) << "a plain stop is sent as before";
    }
  }
}

// A stop that ended without a confirmation is not remembered as the answer: the next stop sends a
// new "disconnect". The three replies are used in order, so the first stop gives false, the second
// fails and the third confirms, with three calls and one retirement in total.
TEST_F(DraxoNativeOperationTest, AnUnconfirmedOrFailedStopIsAskedAgain) {
  const Op::Ptr op = dispatched();
  runner.draxo.script("disconnect", {Reply::value(false),
                                     Reply::error("OWNED_CLEANUP_UNCONFIRMED",
                                                  "Original Windows resources remain owned and unconfirmed"),
                                     Reply::value(true)});
  EXPECT_FALSE(await(op->stop()));
  EXPECT_TRUE(retired.empty());
  EXPECT_EQ(errorOf(settle(op->stop())),
            "OWNED_CLEANUP_UNCONFIRMED / Original Windows resources remain owned and unconfirmed");
  EXPECT_TRUE(retired.empty());
  EXPECT_TRUE(await(op->stop()));
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 3u);
  EXPECT_EQ(retired.size(), 1u);
}

// A connect the runner refused before it began an operation leaves nothing to stop: the
// runner's "no such operation" then confirms the stop. After a connect that began (its
// worker failed, or it answered nothing yet) the same answer stays a failure.
TEST_F(DraxoNativeOperationTest, AStopAfterAConnectRefusedBeforeItBeganIsConfirmed) {
  struct Case {
    const char* name;
    channels::MethodOutcome connect;
    bool confirmed;
  };
  const std::vector<Case> cases = {
      {"no_engine", channels::MethodOutcome::error("MISSING_BINARY", "draxo_core.dll not found"), true},
      {"busy", channels::MethodOutcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"),
       true},
      {"bad_arguments", channels::MethodOutcome::error("MISSING_ARGS", "profile and trust_roots are required"), true},
      {"start_failed", channels::MethodOutcome::error("DRAXO_START_FAILED", "carrier failure"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Left over from the case before; without this the size check would count earlier retirements.
    retired.clear();
    Op::Ptr op = make();
    op->learnOwned(true);
    op->beginDispatch();
    op->keepConnectCall(toolkit::async::makeReadyFuture(c.connect));
    // The runner's answer is the same in each case, so the kept connect outcome alone decides
    // whether the stop is confirmed.
    runner.draxo.script("disconnect",
                        {Reply::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner")});
    // settle and not await, since a failed stop is one of the expected results and has to be
    // looked at as a future.
    const toolkit::async::Future<bool> stopped = settle(op->stop());
    if (c.confirmed) {
      ASSERT_FALSE(stopped.hasError()) << errorOf(stopped);
      EXPECT_TRUE(stopped.value());
      EXPECT_EQ(retired.size(), 1u);
    } else {
      EXPECT_EQ(errorOf(stopped), "OPERATION_UNKNOWN / Stop cannot borrow the current Windows owner");
      EXPECT_TRUE(retired.empty());
    }
  }
}

// Ownership is asked at the time of the stop and not at creation: the first operation is made
// while `ownerCurrent` is true and refused after it turns false, and the second the other way
// round. The refused stop sends nothing, so the scripted reply is still there for the second.
TEST_F(DraxoNativeOperationTest, ARunnerThatNamesNoOperationsIsStoppedOnlyByItsOwner) {
  const Op::Ptr op = dispatched(false);
  runner.draxo.script("disconnect", {Reply::value(true)});
  ownerCurrent = false;
  EXPECT_EQ(errorOf(settle(op->stop())),
            "OPERATION_OWNER_REQUIRED / Legacy Windows operation no longer owns the native session");
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);

  const Op::Ptr owned = dispatched(false);
  ownerCurrent = true;
  EXPECT_TRUE(await(owned->stop()));
  ASSERT_EQ(runner.draxo.callCount("disconnect"), 1u);
  EXPECT_TRUE(runner.draxo.lastCall("disconnect")->arguments.isNull()) << "a legacy stop names no id";
}

// A retire callback handed to stop takes the place of the one given at creation: the id lands in
// `restartRetired` and `retired` stays empty.
TEST_F(DraxoNativeOperationTest, ARestartsStopRetiresItsOwnWay) {
  const Op::Ptr op = dispatched();
  runner.draxo.script("disconnect", {Reply::value(true)});
  std::vector<std::string> restartRetired;
  EXPECT_TRUE(await(op->stop([&](const Op::Ptr& stopped) { restartRetired.push_back(stopped->operationId()); })));
  EXPECT_EQ(restartRetired, std::vector<std::string>{op->operationId()});
  EXPECT_TRUE(retired.empty());
}

}  // namespace
}  // namespace korvel::app
