#include "testing/fakes/channels/scripted_channel.h"

#include "platform/toolkit/channels/channel_errors.h"
#include "testing/fakes/channels/tests/fake_runner_test_support.h"

namespace korvel::testing::fakes {
namespace {

using namespace std::chrono_literals;

using ScriptedChannelTest = FakeRunnerTest;

TEST_F(ScriptedChannelTest, QueuedRepliesAnswerInOrderThenTheDefaultThenTheModel) {
  runner.vpn.script("status",
                    {Reply::value("connecting"), Reply::error("SHUTTING_DOWN", "The VPN bridge is shutting down"),
                     Reply::notImplemented()});
  EXPECT_EQ(call(vpn, "status"), Outcome::success("connecting"));
  EXPECT_EQ(call(vpn, "status"), Outcome::error("SHUTTING_DOWN", "The VPN bridge is shutting down"));
  EXPECT_EQ(call(vpn, "status"), Outcome::notImplemented());
  EXPECT_EQ(call(vpn, "status"), Outcome::success("disconnected")) << "an empty queue falls back to the model";

  runner.vpn.setDefault("status", Reply::value("connected"));
  runner.vpn.script("status", {Reply::value("disconnecting")});
  EXPECT_EQ(call(vpn, "status"), Outcome::success("disconnecting")) << "the queue comes before the default";
  EXPECT_EQ(call(vpn, "status"), Outcome::success("connected"));
  EXPECT_EQ(call(vpn, "status"), Outcome::success("connected"));
  EXPECT_EQ(runner.vpn.queued("status"), 0u);

  runner.vpn.clearScripts();
  EXPECT_EQ(call(vpn, "status"), Outcome::success("disconnected"));
}

TEST_F(ScriptedChannelTest, ScriptedAnswersLeaveTheModelAlone) {
  runner.vpn.script("wireguardConnect", {Reply::value(true)});
  EXPECT_EQ(call(vpn, "wireguardConnect", Map{{"config", "[Interface]"}}), Outcome::success(true));
  EXPECT_EQ(call(vpn, "wireguardStatus"), Outcome::success("disconnected"));
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent);
}

TEST_F(ScriptedChannelTest, CallsAreRecordedWithTheirArgumentsAndVirtualArrival) {
  const auto start = clock.now();
  call(vpn, "setupVPN");
  executor.advance(200ms);
  call(vpn, "wireguardStatus");
  executor.advance(200ms);
  call(vpn, "wireguardConnect", Map{{"config", "cfg"}});

  EXPECT_EQ(runner.vpn.methods(), (std::vector<std::string>{"setupVPN", "wireguardStatus", "wireguardConnect"}));
  ASSERT_EQ(runner.vpn.calls("wireguardConnect").size(), 1u);
  const RecordedCall& connect = runner.vpn.calls().at(2);
  EXPECT_EQ(connect.index, 2u);
  EXPECT_EQ(connect.text("config"), "cfg");
  EXPECT_EQ(connect.at - start, 400ms);
  EXPECT_EQ(runner.vpn.lastCall("wireguardStatus")->at - start, 200ms);
  EXPECT_EQ(runner.vpn.lastCall("korvelStatus"), nullptr);
}

TEST_F(ScriptedChannelTest, HeldCallsAreAnsweredInAnyOrder) {
  runner.vpn.script("status", {Reply::hold(), Reply::hold(), Reply::hold()});
  auto first = send(vpn, "status");
  auto second = send(vpn, "status");
  auto third = send(vpn, "status");
  executor.runUntilIdle();
  std::vector<HeldCall> held = runner.vpn.held("status");
  ASSERT_EQ(held.size(), 3u);
  EXPECT_FALSE(first.isReady());

  EXPECT_TRUE(held[2].complete("connected"));
  EXPECT_EQ(answered(third), Outcome::success("connected"));
  EXPECT_FALSE(second.isReady());
  EXPECT_TRUE(held[0].fail("WORKER_FAILED", "Unknown native VPN worker error"));
  EXPECT_EQ(answered(first), Outcome::error("WORKER_FAILED", "Unknown native VPN worker error"));

  // Released, a held call gets the model's answer as of that moment.
  runner.bridge.engineState = 2;
  EXPECT_TRUE(held[1].release());
  EXPECT_EQ(answered(second), Outcome::success("connected"));
  EXPECT_FALSE(held[1].release()) << "answered once";
  EXPECT_FALSE(held[2].fail("LATE")) << "answered once";
  EXPECT_TRUE(runner.vpn.held().empty());
}

TEST_F(ScriptedChannelTest, AHoldThatTheModelAnswersAtOnceIsNotHeld) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  EXPECT_EQ(call(vpn, "wireguardConnect", Map{{"config", 5}}),
            Outcome::error("INVALID_ARGS", "config must be a string"));
  EXPECT_FALSE(runner.vpn.nextHeld("wireguardConnect"));
}

TEST_F(ScriptedChannelTest, DelayedAndDroppedReplies) {
  runner.vpn.script("status", {Reply::after(7s, Reply::value("connected")), Reply::drop()});
  auto slow = send(vpn, "status");
  executor.advance(6999ms);
  EXPECT_FALSE(slow.isReady());
  executor.advance(1ms);
  EXPECT_EQ(answered(slow), Outcome::success("connected"));

  EXPECT_EQ(call(vpn, "status").errorCode(), toolkit::channels::errors::kUnanswered);
  EXPECT_EQ(unhandled.size(), 1u) << "the dropped reply is reported as the runner's misuse";
}

TEST_F(ScriptedChannelTest, ADelayedModelAnswerReadsTheStateWhenItIsDue) {
  runner.vpn.script("status", {Reply::after(1s, Reply::behave())});
  auto later = send(vpn, "status");
  executor.runUntilIdle();
  runner.bridge.engineState = 2;
  executor.advance(1s);
  EXPECT_EQ(answered(later), Outcome::success("connected"));
}

}  // namespace
}  // namespace korvel::testing::fakes
