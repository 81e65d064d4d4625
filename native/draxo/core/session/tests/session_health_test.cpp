#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "native/draxo/core/session/session_health.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

using HealthTest = SessionFixture;

TEST_F(HealthTest, AFreshSessionHasOnlyItsIdleTime) {
  ASSERT_TRUE(establish());
  clock.advance(1500ms);
  SessionHealth expected;
  expected.RXIdle = 1500ms;
  EXPECT_EQ(session->Health(), expected);
}

// Receive idleness runs from the session's creation, so only the frame count tells a session
// that has heard the node since it was established from one that never did.
TEST_F(HealthTest, FramesReceivedCountsWhatTheReaderHeardAfterTheLimitsExchange) {
  ASSERT_TRUE(establish());
  clock.advance(200ms);
  EXPECT_EQ(session->Health().FramesReceived, 0u);
  EXPECT_GT(session->Health().RXIdle, 0ms);
  node.send(counterFrame(Type::Ping, 0, 42));
  idle();
  EXPECT_EQ(session->Health().FramesReceived, 1u);
  EXPECT_EQ(session->Health().RXIdle, 0ms);
}

// The ping's wait counts from the probe while the writer is busy elsewhere, and from the
// write once the ping is on the carrier; the answer gives the round trip from the write.
TEST_F(HealthTest, AProbeThroughAStalledWriter) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.hold();
  ASSERT_TRUE(run(writeText(flow, "taken")).value()->ok());
  ASSERT_TRUE(run(writeText(flow, "stuck")).value()->ok());
  clock.advance(200ms);
  EXPECT_EQ(session->Health().WriteStall, 200ms);
  EXPECT_EQ(session->Health().PingWait, 0ns);

  ASSERT_TRUE(session->Probe());
  clock.advance(300ms);
  SessionHealth waiting = session->Health();
  EXPECT_EQ(waiting.PingWait, 300ms);
  EXPECT_EQ(waiting.WriteStall, 500ms);
  EXPECT_EQ(waiting.Probes, 1u);
  EXPECT_EQ(waiting.Flows, 1u);

  node.resume();
  idle();
  EXPECT_EQ(session->Health().WriteStall, 0ns);
  EXPECT_EQ(session->Health().PingWait, 0ns) << "the wait starts over at the write";
  clock.advance(70ms);
  EXPECT_EQ(session->Health().PingWait, 70ms);
  auto pings = node.takeAll(Type::Ping);
  ASSERT_EQ(pings.size(), 1u);
  node.send(makeFrame(Type::Pong, 0, pings[0].Payload.view()));
  idle();
  const time::WallTime pongAt = clock.wallNow();

  clock.advance(2s);
  SessionHealth answered = session->Health();
  EXPECT_EQ(answered.PingWait, 0ns);
  EXPECT_EQ(answered.RTT, 70ms);
  EXPECT_EQ(answered.SmoothedRTT, 70ms);
  EXPECT_EQ(answered.LastPong, pongAt) << "the pong's own instant, not the time of asking";
  EXPECT_EQ(answered.RXIdle, 2s);
  EXPECT_EQ(answered.Probes, 1u);
  EXPECT_EQ(answered.Pongs, 1u);
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(HealthTest, AKeepAlivePingIsNotAProbe) {
  ASSERT_TRUE(establish());
  ASSERT_TRUE(clock.advanceUntil([&] { return !node.takeAll(Type::Ping).empty(); }, 31s));
  clock.advance(1s);
  SessionHealth health = session->Health();
  EXPECT_EQ(health.PingWait, 1s);
  EXPECT_EQ(health.Probes, 0u);
  EXPECT_EQ(health.Pongs, 0u);
  EXPECT_GT(health.RXIdle, 31s);
}

// Terminal flows count until they are removed; after the end the table is empty and the
// figures keep their last values.
TEST_F(HealthTest, DrainingAndFailedSessions) {
  ASSERT_TRUE(establish());
  auto aborted = open();
  auto live = open();
  ASSERT_TRUE(aborted && live);
  ASSERT_TRUE(session->Probe());
  idle();
  auto pings = node.takeAll(Type::Ping);
  ASSERT_EQ(pings.size(), 1u);
  clock.advance(25ms);
  node.send(makeFrame(Type::Pong, 0, pings[0].Payload.view()));
  aborted->close();
  node.send(goAwayFrame(Draining, 5000));
  idle();

  clock.advance(4900ms);
  const SessionHealth draining = session->Health();
  EXPECT_EQ(draining.Flows, 2u) << "the aborted flow waits for the node's Close";
  EXPECT_EQ(draining.RTT, 25ms);
  EXPECT_EQ(draining.RXIdle, 4900ms);

  clock.advance(200ms);
  ASSERT_EQ(codeOfError(session->Err()), Draining);
  SessionHealth failed = session->Health();
  EXPECT_EQ(failed.Flows, 0u);
  EXPECT_EQ(failed.RXIdle, 5100ms);
  failed.Flows = draining.Flows;
  failed.RXIdle = draining.RXIdle;
  EXPECT_EQ(failed, draining) << "the figures are kept";
}

}  // namespace
}  // namespace korvel::core::draxo
