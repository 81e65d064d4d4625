#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

class MaintenanceTest : public SessionFixture {
 protected:
  // The node sends the flow a little data each second for `seconds` seconds, so that no
  // ping comes due while its reading is what the test is about.
  void talkFor(const std::shared_ptr<Flow>& flow, int seconds) {
    for (int second = 0; second < seconds; ++second) {
      node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("in")));
      clock.advance(1s);
    }
  }
};

struct SilenceCase {
  std::string name;
  // The node's selection.
  std::uint32_t idlePingMs;
  // The client's bound on the ping's answer; none: the default.
  std::optional<time::Duration> ceiling;
  // The node sends a Ping of its own this often while the client's ping waits (the
  // client's ping is then a probe); zero: the node sends nothing at all.
  time::Duration nodeTalksEvery;
  time::Duration failsAfterPing;
  std::string message;
};

class SilentNodeTest : public SessionFixture, public ::testing::WithParamInterface<SilenceCase> {};

// A node that takes the client's ping and answers nothing. An idle session pings after the
// node's interval; then the client's own bound ends the wait, however long the node's
// interval. A node that still sends something is waited for up to the node's own limit.
TEST_P(SilentNodeTest, AnUnansweredPingFailsTheSession) {
  const SilenceCase& c = GetParam();
  Options options;
  if (c.ceiling) options.PingAnswerCeiling = *c.ceiling;
  ASSERT_TRUE(establish(std::move(options), [&](Limits& l) { l.IdlePingMS = c.idlePingMs; }));
  const time::Duration interval = std::chrono::milliseconds(c.idlePingMs);
  if (c.nodeTalksEvery == time::Duration::zero()) {
    const time::MonoTime start = rt.now();
    ASSERT_TRUE(clock.advanceUntil([&] { return !node.takeAll(Type::Ping).empty(); }, interval + 1s));
    const time::Duration pingedAfter = rt.now() - start;
    EXPECT_GT(pingedAfter, interval);
    EXPECT_LE(pingedAfter, interval + 500ms);
  } else {
    ASSERT_TRUE(session->Probe());
    idle();
    ASSERT_EQ(node.takeAll(Type::Ping).size(), 1u);
  }
  const time::MonoTime pinged = rt.now();
  time::Duration sinceTalk{};
  std::uint64_t token = 1;
  while (rt.now() - pinged < c.failsAfterPing - 1s) {
    clock.advance(1s);
    sinceTalk += 1s;
    if (c.nodeTalksEvery != time::Duration::zero() && sinceTalk >= c.nodeTalksEvery) {
      node.send(counterFrame(Type::Ping, 0, token++));
      sinceTalk = {};
    }
  }
  EXPECT_FALSE(session->Err()) << session->Err();
  ASSERT_TRUE(clock.advanceUntil([&] { return static_cast<bool>(session->Err()); }, 1500ms));
  EXPECT_GT(rt.now() - pinged, c.failsAfterPing);
  EXPECT_EQ(codeOfError(session->Err()), IdleTimeout);
  EXPECT_EQ(session->Err().message(), "draxo error 12 (IdleTimeout): " + c.message);
  EXPECT_TRUE(node.ended()) << "the carrier is aborted";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentNodeTest,
    ::testing::Values(
        SilenceCase{"NodePingsEvery30s", 30000, std::nullopt, {}, 20s,
                    "nothing received for over 20000 ms while a ping waited for its answer"},
        SilenceCase{"NodePingsEvery120s", 120000, std::nullopt, {}, 20s,
                    "nothing received for over 20000 ms while a ping waited for its answer"},
        SilenceCase{"AShorterCeiling", 30000, 5s, {}, 5s,
                    "nothing received for over 5000 ms while a ping waited for its answer"},
        SilenceCase{"ACeilingBeyondTheNodesLimit", 30000, 1h, {}, 60s, "no answer to a ping for over 60000 ms"},
        SilenceCase{"ANodeThatStillSendsGetsItsOwnLimit", 30000, std::nullopt, 10s, 60s,
                    "no answer to a ping for over 60000 ms"}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

TEST_F(MaintenanceTest, ABusySessionSendsNoPing) {
  ASSERT_TRUE(establish());
  for (int second = 0; second < 120; ++second) {
    node.send(counterFrame(Type::Ping, 0, 1000 + second));
    clock.advance(1s);
  }
  EXPECT_TRUE(node.takeAll(Type::Ping).empty());
  EXPECT_EQ(node.takeAll(Type::Pong).size(), 120u);
  EXPECT_FALSE(session->Err());
}

TEST_F(MaintenanceTest, ProbesAndRoundTripTimes) {
  ASSERT_TRUE(establish());
  // Two probes answered after 40 ms and 80 ms.
  for (auto delay : {40ms, 80ms}) {
    EXPECT_TRUE(session->Probe());
    idle();
    auto pings = node.takeAll(Type::Ping);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_TRUE(session->Probe()) << "a ping is already outstanding";
    idle();
    EXPECT_TRUE(node.takeAll(Type::Ping).empty()) << "nothing more is sent";
    clock.advance(delay);
    node.send(makeFrame(Type::Pong, 0, pings[0].Payload.view()));
    idle();
  }
  const Session::PingFigures figures = session->pingFigures();
  EXPECT_EQ(figures.rttLast, 80ms);
  EXPECT_EQ(figures.rttSmooth, 45ms);
  EXPECT_EQ(figures.probes, 2u);
  EXPECT_EQ(figures.pongs, 2u);
  EXPECT_FALSE(session->Err());
}

TEST_F(MaintenanceTest, AWrongPongFailsTheSession) {
  ASSERT_TRUE(establish());
  EXPECT_TRUE(session->Probe());
  idle();
  auto pings = node.takeAll(Type::Ping);
  ASSERT_EQ(pings.size(), 1u);
  node.send(counterFrame(Type::Pong, 0, counterFromPayload(pings[0].Payload.view()) + 1));
  idle();
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol()));
  EXPECT_FALSE(session->Probe()) << "a failed session is not probed";
}

TEST_F(MaintenanceTest, IdleUdpFlowsAreResetButTcpFlowsAreNot) {
  ASSERT_TRUE(establish());
  auto tcp = open("tcp");
  auto udp = open("udp");
  ASSERT_TRUE(tcp && udp);
  node.got().clear();
  clock.advance(30s);
  // Keep the session itself busy so that only idleness of the flows counts.
  for (int i = 0; i < 30; ++i) {
    node.send(counterFrame(Type::Ping, 0, 50 + i));
    clock.advance(1s);
  }
  EXPECT_TRUE(node.takeAll(Type::Reset).empty()) << "60 s of silence is not yet more than 60 s";
  node.send(counterFrame(Type::Ping, 0, 99));
  clock.advance(200ms);
  auto resets = node.takeAll(Type::Reset);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].FlowID, udp->flowId());
  EXPECT_EQ(codeFromPayload(resets[0].Payload.view()), IdleTimeout);
  auto read = run(readText(udp, 10));
  EXPECT_EQ(codeOfError(read.value()->result.error), IdleTimeout);
  ASSERT_TRUE(run(writeText(tcp, "alive")).value()->ok());
  EXPECT_FALSE(session->Err());
}

struct StallCase {
  std::string name;
  // The node's selection.
  std::uint32_t idlePingMs;
  // The client's ceiling; none: the default.
  std::optional<time::Duration> ceiling;
  time::Duration failsAfter;
  std::string message;
};

class WriteStallTest : public SessionFixture, public ::testing::WithParamInterface<StallCase> {};

// A node that stops reading while it keeps sending: the session's write hangs although
// frames keep arriving (so no ping is due). The wait ends at the client's ceiling, however
// long the node's ping interval, or at the node's three intervals when those are shorter.
TEST_P(WriteStallTest, AHungCarrierWriteFailsTheSession) {
  const StallCase& c = GetParam();
  Options options;
  if (c.ceiling) options.WriteStallCeiling = *c.ceiling;
  ASSERT_TRUE(establish(std::move(options), [&](Limits& l) { l.IdlePingMS = c.idlePingMs; }));
  auto flow = open();
  ASSERT_TRUE(flow);
  node.hold();
  ASSERT_TRUE(run(writeText(flow, "taken")).value()->ok());
  ASSERT_TRUE(run(writeText(flow, "stuck")).value()->ok());
  const time::MonoTime stuckAt = rt.now();
  while (rt.now() - stuckAt < c.failsAfter - 1s) {
    node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("in")));
    clock.advance(1s);
  }
  EXPECT_FALSE(session->Err()) << session->Err();
  node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("in")));
  clock.advance(1300ms);
  EXPECT_EQ(codeOfError(session->Err()), IdleTimeout) << session->Err();
  EXPECT_EQ(session->Err().message(), "draxo error 12 (IdleTimeout): " + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStallTest,
    ::testing::Values(
        StallCase{"NodePingsEvery10s", 10000, std::nullopt, 15s, "a write to the carrier made no progress for over 15000 ms"},
        StallCase{"NodePingsEvery30s", 30000, std::nullopt, 15s, "a write to the carrier made no progress for over 15000 ms"},
        StallCase{"NodePingsEvery120s", 120000, std::nullopt, 15s,
                  "a write to the carrier made no progress for over 15000 ms"},
        StallCase{"ACeilingAboveTheNodesLimit", 10000, 60s, 30s, "a write to the carrier stalled for over 30000 ms"},
        StallCase{"AShorterCeiling", 30000, 5s, 5s, "a write to the carrier made no progress for over 5000 ms"}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

// A node that reads slowly but steadily: each piece of a large write goes through within
// the ceiling although the whole write takes far longer, and the session lives on.
TEST_F(MaintenanceTest, ASlowButSteadyReaderKeepsALongWriteAlive) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.hold();
  auto writing = run(writeSize(flow, 512 * 1024));
  for (int step = 0; step < 8; ++step) {
    node.drain(64 * 1024);
    talkFor(flow, 10);
    ASSERT_FALSE(session->Err()) << "after " << (step + 1) * 10 << " s: " << session->Err();
  }
  EXPECT_GT(session->Stats().WireSent, 256u * 1024) << "the first batch went through piece by piece";
}

// A carrier that counts what it takes gets a batch whole, so a slow reader takes longer
// than the ceiling over one write of the session; the bytes the carrier takes meanwhile
// keep the write alive, and once they stop, the ceiling ends it.
TEST_F(MaintenanceTest, ACountingCarrierKeepsAWholeWriteAliveWhileItMoves) {
  auto counting = useCountingCarrier();
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.hold();
  counting->steps.clear();
  auto writing = run(writeSize(flow, 512 * 1024));
  for (int step = 0; step < 4; ++step) {
    node.drain(64 * 1024);
    talkFor(flow, 10);
    ASSERT_FALSE(session->Err()) << "after " << (step + 1) * 10 << " s: " << session->Err();
  }
  // The node takes 96 KiB in the 15 s of the ceiling: a larger write went through whole.
  ASSERT_FALSE(counting->steps.empty());
  EXPECT_GT(counting->steps.front(), 128u * 1024);
  talkFor(flow, 17);
  EXPECT_EQ(codeOfError(session->Err()), IdleTimeout) << session->Err();
  EXPECT_EQ(session->Err().message(),
            "draxo error 12 (IdleTimeout): a write to the carrier made no progress for over 15000 ms");
}

TEST_F(MaintenanceTest, HeldBackFlowCreditIsGrantedByAge) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.got().clear();
  // The first grant of a flow goes out at the next tick.
  node.send(dataFrame(Type::Data, flow->flowId(), 100));
  idle();
  ASSERT_TRUE(run(flow->ReadChunk()).value());
  auto more = run(flow->ReadChunk());  // gives the first chunk's charge back, then waits
  clock.advance(50ms);
  auto grants = node.takeAll(Type::FlowCredit);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(counterFromPayload(grants[0].Payload.view()), 4194304u + 116u);
  auto connection = node.takeAll(Type::ConnectionCredit);
  ASSERT_EQ(connection.size(), 1u);
  EXPECT_EQ(counterFromPayload(connection[0].Payload.view()), 8388608u + 116u);

  // A second one waits until 500 ms have passed since that grant.
  node.send(dataFrame(Type::Data, flow->flowId(), 100));
  idle();
  ASSERT_TRUE(more.ready());
  auto third = run(flow->ReadChunk());
  clock.advance(400ms);
  EXPECT_TRUE(node.takeAll(Type::FlowCredit).empty());
  clock.advance(100ms);
  grants = node.takeAll(Type::FlowCredit);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(counterFromPayload(grants[0].Payload.view()), 4194304u + 232u);
}

}  // namespace
}  // namespace korvel::core::draxo
