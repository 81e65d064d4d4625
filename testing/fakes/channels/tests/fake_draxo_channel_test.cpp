#include "testing/fakes/channels/fake_draxo_channel.h"

#include "testing/fakes/channels/tests/fake_runner_test_support.h"

namespace korvel::testing::fakes {
namespace {

using namespace std::chrono_literals;
using toolkit::channels::Bytes;

const std::string kIdA = "0123456789abcdef0123456789abcdef";
const std::string kIdB = "fedcba9876543210fedcba9876543210";

class DraxoFakeTest : public FakeRunnerTest {
 protected:
  static Map start(std::optional<std::string> id) {
    Map args{{"profile", "{\"schema_version\":1}"}, {"seed", Bytes(32, 7)}, {"trust_roots", "{\"k\":\"v\"}"}};
    if (id) args.set("operation_id", *id);
    return args;
  }
  static Map stopOf(const std::string& id) { return Map{{"operation_id", id}}; }
  std::string status() {
    Outcome o = call(draxo, "status");
    const auto* text = o.value().getIf<std::string>();
    return text != nullptr ? *text : "?";
  }
  FakeDraxoChannel& fake() { return runner.draxo; }
};

TEST_F(DraxoFakeTest, AStopCancelsAHeldStartWhichAnswersCancelledBeforeTheStopAnswers) {
  fake().script("connect", {Reply::hold()});
  auto connect = send(draxo, "connect", start(kIdA));
  executor.runUntilIdle();
  EXPECT_EQ(status(), "connecting") << "reserved and not yet published";
  EXPECT_EQ(call(draxo, "connect", start(kIdB)),
            Outcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"));

  fake().script("disconnect", {Reply::hold()});
  auto stop = send(draxo, "disconnect", stopOf(kIdA));
  executor.runUntilIdle();
  ASSERT_TRUE(fake().current() != nullptr);
  EXPECT_TRUE(fake().current()->cancelled) << "the stop cancels at once";
  EXPECT_EQ(status(), "connecting");

  // The start is released first: it finds its operation cancelled.
  fake().nextHeld("connect")->release();
  EXPECT_EQ(answered(connect), Outcome::error("CONNECT_CANCELLED", "Original Windows operation was canceled"));
  EXPECT_FALSE(stop.isReady());
  EXPECT_TRUE(fake().current() != nullptr) << "a cancelled start is retired by its stop";

  fake().nextHeld("disconnect")->release();
  EXPECT_EQ(answered(stop), Outcome::success(true));
  EXPECT_EQ(fake().current(), nullptr);
  EXPECT_TRUE(fake().drained(kIdA));
  EXPECT_EQ(status(), "disconnected");
}

TEST_F(DraxoFakeTest, AStopReleasesAStartBlockedInTheCore) {
  fake().script("connect", {Reply::hold()});
  auto connect = send(draxo, "connect", start(kIdA));
  auto stop = send(draxo, "disconnect", stopOf(kIdA));
  executor.runUntilIdle();
  EXPECT_EQ(answered(connect), Outcome::error("CONNECT_CANCELLED", "Original Windows operation was canceled"));
  EXPECT_EQ(answered(stop), Outcome::success(true));
  EXPECT_FALSE(fake().nextHeld("connect")) << "the held start was answered by the stop";
}

TEST_F(DraxoFakeTest, AStartCompletedByTheTestPublishesTheTunnel) {
  fake().script("connect", {Reply::hold()});
  auto connect = send(draxo, "connect", start(kIdA));
  executor.runUntilIdle();
  ASSERT_TRUE(fake().nextHeld("connect")->complete(true));
  EXPECT_EQ(answered(connect), Outcome::success(true));
  EXPECT_EQ(status(), "connected");
  EXPECT_EQ(runner.bridge.activeProtocol, "korvel-draxo");
  EXPECT_EQ(call(vpn, "status"), Outcome::success("connected")) << "the bridge's engine state is shared";
}

TEST_F(DraxoFakeTest, StopsReachOnlyTheOperationTheyName) {
  ASSERT_EQ(call(draxo, "connect", start(kIdA)), Outcome::success(true));
  EXPECT_EQ(call(draxo, "disconnect"),
            Outcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"))
      << "an app-given id must be repeated";
  EXPECT_EQ(call(draxo, "disconnect", stopOf(kIdB)),
            Outcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
  EXPECT_EQ(call(draxo, "disconnect", stopOf("0123456789ABCDEF0123456789abcdef")),
            Outcome::error("OPERATION_OWNER_REQUIRED", "Expected original operation_id"));
  EXPECT_EQ(call(draxo, "disconnect", Value("x")),
            Outcome::error("OPERATION_OWNER_REQUIRED", "Expected original stop arguments"));
  EXPECT_EQ(status(), "connected");

  EXPECT_EQ(call(draxo, "disconnect", stopOf(kIdA)), Outcome::success(true));
  EXPECT_EQ(call(draxo, "disconnect", stopOf(kIdA)), Outcome::success(true)) << "a drained id answers true again";
  EXPECT_EQ(call(draxo, "connect", start(kIdA)),
            Outcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"))
      << "an app-given id starts once per process";

  // A start without an id gets one the runner makes; only a stop without an id reaches it.
  ASSERT_EQ(call(draxo, "connect", start(std::nullopt)), Outcome::success(true));
  ASSERT_TRUE(fake().current()->runnerMade);
  EXPECT_TRUE(FakeDraxoChannel::isOperationId(fake().current()->id));
  EXPECT_EQ(call(draxo, "disconnect", stopOf(fake().current()->id)).errorCode(), "OPERATION_UNKNOWN");
  EXPECT_EQ(call(draxo, "disconnect"), Outcome::success(true));
  EXPECT_EQ(call(draxo, "disconnect"),
            Outcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"))
      << "a runner-made id is never remembered as drained";
}

TEST_F(DraxoFakeTest, UnconfirmedCleanUpsKeepTheOperationUntilAStopConfirms) {
  fake().startOutcome = {FakeDraxoChannel::StartEnd::unconfirmed, "CONNECT_FAILED", "carrier failure: timeout"};
  EXPECT_EQ(call(draxo, "connect", start(kIdA)),
            Outcome::error("OWNED_CLEANUP_UNCONFIRMED",
                           "CONNECT_FAILED: carrier failure: timeout; original resources have not drained"));
  EXPECT_EQ(status(), "connecting");
  EXPECT_EQ(call(draxo, "connect", start(kIdB)).errorCode(), "OPERATION_BUSY");

  fake().stopsConfirm = false;
  EXPECT_EQ(call(draxo, "disconnect", stopOf(kIdA)),
            Outcome::error("OWNED_CLEANUP_UNCONFIRMED", "Original Windows resources remain owned and unconfirmed"));
  fake().stopsConfirm = true;
  EXPECT_EQ(call(draxo, "disconnect", stopOf(kIdA)), Outcome::success(true));
  EXPECT_EQ(status(), "disconnected");
  fake().startOutcome = {};
  EXPECT_EQ(call(draxo, "connect", start(kIdB)), Outcome::success(true));
}

TEST_F(DraxoFakeTest, AStartWhileAnotherTunnelOwnsTheAdapterIsRetiredAtOnce) {
  ASSERT_EQ(call(vpn, "wireguardConnect", Map{{"config", "[Interface]"}}), Outcome::success(true));
  EXPECT_EQ(call(draxo, "connect", start(kIdA)),
            Outcome::error("OPERATION_BUSY", "Previous protocol still owns the adapter"));
  EXPECT_EQ(fake().current(), nullptr);
  EXPECT_TRUE(fake().drained(kIdA));
  EXPECT_EQ(runner.bridge.activeProtocol, "wireguard") << "the other tunnel is untouched";
}

TEST_F(DraxoFakeTest, RenewalsNeedThePublishedOwner) {
  Map renew{{"profile", "p2"}, {"trust_roots", "r"}, {"operation_id", kIdA}, {"features", "{\"f\":1}"}};
  EXPECT_EQ(call(draxo, "renew", renew),
            Outcome::error("OPERATION_UNKNOWN", "Renew cannot borrow the current Windows owner"));
  ASSERT_EQ(call(draxo, "connect", start(kIdA)), Outcome::success(true));
  EXPECT_EQ(call(draxo, "renew", renew), Outcome::success(true));
  EXPECT_EQ(fake().current()->features, "{\"f\":1}");

  // A renewal admitted before a stop finds its admission expired when its worker runs.
  fake().script("renew", {Reply::hold()});
  auto late = send(draxo, "renew", renew);
  executor.runUntilIdle();
  ASSERT_EQ(call(draxo, "disconnect", stopOf(kIdA)), Outcome::success(true));
  fake().nextHeld("renew")->release();
  EXPECT_EQ(answered(late), Outcome::error("OPERATION_UNKNOWN", "Original Windows renew admission expired"));
}

TEST_F(DraxoFakeTest, ConnectArgumentChecksComeInTheRunnersOrder) {
  struct Case {
    const char* name;
    Value arguments;
    Outcome answer;
  } cases[] = {
      {"no map", Value("x"), Outcome::error("INVALID_ARGS", "Expected map arguments")},
      {"no profile, bad id", Map{{"trust_roots", "r"}, {"operation_id", "A"}},
       Outcome::error("MISSING_ARGS", "profile and trust_roots are required")},
      {"bad id before the seed", Map{{"profile", "p"}, {"trust_roots", "r"}, {"operation_id", kIdA.substr(1)}},
       Outcome::error("OPERATION_OWNER_REQUIRED", "Expected original operation_id")},
      {"no seed", Map{{"profile", "p"}, {"trust_roots", "r"}, {"operation_id", kIdA}},
       Outcome::error("MISSING_ARGS", "Original identity seed is required")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(draxo, "connect", c.arguments), c.answer);
  }
  EXPECT_EQ(fake().current(), nullptr);
  EXPECT_FALSE(fake().coreLoaded()) << "refused before the core is loaded";
}

}  // namespace
}  // namespace korvel::testing::fakes
