/*
 * Checks the figures a session reports about itself, first as JSON text and then against live
 * traffic. Stats() returns a snapshot, so a test takes one, moves the clock or the node, and
 * compares the next. Holding the node is the main lever: its carrier stops being read, writes
 * stall, and frames pile up in queues whose lengths can then be counted exactly. The byte counts
 * follow from a 16-byte header on every frame, so five bytes of text cost 21.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "native/draxo/core/session/session_stats.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

// The written form, key by key: the order, the texts and the three keys left out when
// empty.
TEST(SessionStatsJson, KeysAndOrder) {
  struct Case {
    const char* name;
    SessionStats stats;
    std::string json;
  };
  // Nearly every number differs from the others, so two fields written under each other's keys
  // would change the text.
  SessionStats full;
  full.Features = {"tcp", "udp"};
  full.CreditOutstanding = 1;
  full.GuardEngaged = true;
  full.Flows = 2;
  full.DataQueue = 3;
  full.ControlQueue = 4;
  full.OverflowQueue = 5;
  full.PendingCredits = 6;
  full.ReservedSent = 7;
  full.WireSent = 8;
  full.WireReceived = 9;
  full.Received = 10;
  full.RXIdleMillis = 11;
  full.WriteStallMillis = 12;
  full.PingPending = true;
  full.PingSent = true;
  full.RTTMillis = 13;
  full.SmoothedRTTMillis = 14;
  full.PingWaitMillis = 15;
  full.Probes = 16;
  // The largest 64-bit unsigned value: it would lose digits as a double and turn negative as a
  // signed integer.
  full.Pongs = 18446744073709551615u;
  // The first case leaves out features, credit_outstanding and guard_engaged. The other keys are
  // written even when they are zero or false.
  const std::vector<Case> cases = {
      {"empty",
       {},
       R"({"flows":0,"data_queue":0,"control_queue":0,"overflow_queue":0,"pending_credits":0,)"
       R"("reserved_sent_bytes":0,"wire_sent_bytes":0,"wire_received_bytes":0,"received_charge_bytes":0,)"
       R"("rx_idle_ms":0,"write_stall_ms":0,"ping_pending":false,"ping_sent":false,"rtt_ms":0,"srtt_ms":0,)"
       R"("ping_wait_ms":0,"probes":0,"pongs":0})"},
      {"every key",
       full,
       R"({"features":["tcp","udp"],"credit_outstanding":1,"guard_engaged":true,"flows":2,"data_queue":3,)"
       R"("control_queue":4,"overflow_queue":5,"pending_credits":6,"reserved_sent_bytes":7,)"
       R"("wire_sent_bytes":8,"wire_received_bytes":9,"received_charge_bytes":10,"rx_idle_ms":11,)"
       R"("write_stall_ms":12,"ping_pending":true,"ping_sent":true,"rtt_ms":13,"srtt_ms":14,)"
       R"("ping_wait_ms":15,"probes":16,"pongs":18446744073709551615})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole text, so the order of the keys counts as well as their values.
    EXPECT_EQ(c.stats.marshalJSON(), c.json);
  }
}

// A guard whose state the test sets.
class SwitchGuard final : public QueueGuard {
 public:
  // Returns the window unchanged, so installing this guard does not shrink the session's credit.
  std::uint64_t muxWindow(const Session&, std::uint64_t connectionWindow, bool) override { return connectionWindow; }
  bool Engaged() override {
    // Counts the calls, which lets a test tell how often the session consulted the guard.
    ++asked;
    return engaged;
  }
  void forget(const Session&) override {}
  bool engaged = false;
  std::atomic<int> asked = 0;
};

using StatsTest = SessionFixture;

TEST_F(StatsTest, AFreshSession) {
  ASSERT_TRUE(establish());
  // Nothing arrives during these 1500 ms, so they appear in full as rx_idle_ms. The wire counters
  // expected below are zero although Settings were exchanged: the handshake is not part of them.
  clock.advance(1500ms);
  EXPECT_EQ(session->Stats().marshalJSON(),
            R"({"features":["tcp","udp","ipv6","routed-icmp","exit-hint-v1"],"credit_outstanding":8388608,)"
            R"("flows":0,"data_queue":0,"control_queue":0,"overflow_queue":0,"pending_credits":0,)"
            R"("reserved_sent_bytes":0,"wire_sent_bytes":0,"wire_received_bytes":0,"received_charge_bytes":0,)"
            R"("rx_idle_ms":1500,"write_stall_ms":0,"ping_pending":false,"ping_sent":false,"rtt_ms":0,)"
            R"("srtt_ms":0,"ping_wait_ms":0,"probes":0,"pongs":0})");
}

TEST_F(StatsTest, TheGuardIsAskedWhenThereIsOne) {
  auto guard = std::make_shared<SwitchGuard>();
  Options options;
  options.Guard = guard;
  ASSERT_TRUE(establish(options, [](Limits& l) { l.Features.emplace_back(kFeatureInitialCredit64K); }));
  // The session may already have asked while it was being established, so the final check looks at
  // the difference.
  const int before = guard->asked;
  EXPECT_FALSE(session->Stats().toJson().contains(kStatGuardEngaged));
  guard->engaged = true;
  SessionStats engaged = session->Stats();
  EXPECT_TRUE(engaged.GuardEngaged);
  EXPECT_EQ(engaged.toJson().at(std::string(kStatGuardEngaged)), true);
  // One question for each of the two Stats() calls since the snapshot. Turning the result into
  // JSON uses the stored answer and does not ask again.
  EXPECT_EQ(guard->asked - before, 2);
}

// Receive credit counts as outstanding until consumed. The node starts at 64 KiB and the
// session grants its own window at once, so what is outstanding is that window until the
// reader consumes; a session with nothing outstanding writes no "credit_outstanding".
TEST_F(StatsTest, CreditOutstandingFollowsWhatIsConsumed) {
  ASSERT_TRUE(establish({}, [](Limits& l) { l.Features.emplace_back(kFeatureInitialCredit64K); }));
  auto flow = open();
  ASSERT_TRUE(flow);
  EXPECT_EQ(session->Stats().CreditOutstanding, kCappedWindow) << "the session's own window";
  // With the header each frame costs 16368 + 16 = 16384, so the four together spend exactly the 64
  // KiB the node starts with.
  for (int i = 0; i < 4; ++i) node.send(dataFrame(Type::Data, flow->flowId(), 16368));
  idle();
  SessionStats received = session->Stats();
  EXPECT_EQ(received.Received, 65536u);
  EXPECT_EQ(received.CreditOutstanding, kCappedWindow) << "received is not consumed";

  // A chunk counts as consumed when the reader comes back for another. After three reads the first
  // two are charged and the third is still in the reader's hands.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(flow->ReadChunk()).value());
  EXPECT_EQ(session->Stats().CreditOutstanding, kCappedWindow - 16384u - 16384u)
      << "the last chunk read is charged at the next read";
  ASSERT_TRUE(run(flow->ReadChunk()).value());
  // Nothing is left to read, so this read waits, but starting it gives up the fourth chunk. All 4
  // × 16384 = 65536 bytes are now consumed.
  auto waiting = run(flow->ReadChunk());
  EXPECT_EQ(session->Stats().CreditOutstanding, kCappedWindow - 65536u);

  clock.advance(50ms);  // the maintenance tick grants the consumed bytes back
  EXPECT_EQ(session->Stats().CreditOutstanding, kCappedWindow);
  EXPECT_TRUE(session->Stats().toJson().contains(kStatCreditOutstanding));
  EXPECT_FALSE(SessionStats{}.toJson().contains(kStatCreditOutstanding));
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(StatsTest, WaitingGrantsAndQueuedFrames) {
  ASSERT_TRUE(establish());
  auto a = open();
  auto b = open();
  auto c = open();
  ASSERT_TRUE(a && b && c);
  // From here the node reads nothing. "taken" still gets through, "stuck" is the write that
  // stalls, and "more" stays behind it as the one frame in the data queue.
  node.hold();
  ASSERT_TRUE(run(writeText(a, "taken")).value()->ok());
  ASSERT_TRUE(run(writeText(a, "stuck")).value()->ok());
  ASSERT_TRUE(run(writeText(a, "more")).value()->ok());
  // Keeps the outcome of each flow's second read. That read finds no data, but it marks the 100
  // bytes before it as consumed, which is what makes a grant due.
  std::vector<runtime::testing::Outcome<runtime::Result<PayloadBuffer>>> reads;
  for (const auto& flow : {a, b, c}) {
    node.send(dataFrame(Type::Data, flow->flowId(), 100));
    idle();
    ASSERT_TRUE(run(flow->ReadChunk()).value());
    reads.push_back(run(flow->ReadChunk()));
  }
  clock.advance(50ms);  // the tick records the session grant and one grant per flow
  // One grant for the session and one each for a, b and c. They stay pending because the writer is
  // stalled.
  EXPECT_EQ(session->Stats().PendingCredits, 4u);
  c->close();
  idle();
  SessionStats stalled = session->Stats();
  EXPECT_EQ(stalled.PendingCredits, 3u) << "a terminal flow's grant is not written";
  EXPECT_EQ(stalled.DataQueue, 1u);
  EXPECT_EQ(stalled.ControlQueue, 1u) << "the Reset of the closed flow";
  EXPECT_EQ(stalled.OverflowQueue, 0u);
  // The three texts with their headers: 16 + 5, 16 + 5 and 16 + 4. The Reset in the control queue
  // adds nothing to this figure.
  EXPECT_EQ(stalled.ReservedSent, 21u + 21u + 20u);
  EXPECT_EQ(stalled.Received, 3u * 116u);
  EXPECT_EQ(stalled.WriteStallMillis, 50);
  // The closed flow still counts, since the node has not answered its Reset.
  EXPECT_EQ(stalled.Flows, 3u);

  // Pongs beyond the control queue's 8192 frames wait in the overflow queue; its drain
  // holds one of them while it waits for room.
  for (int i = 0; i < 8192 + 2; ++i) {
    // The held node can still send. Going idle after each Ping lets the session queue its Pong
    // before the next one arrives.
    node.send(counterFrame(Type::Ping, 0, 100 + i));
    idle();
  }
  SessionStats full = session->Stats();
  // The Reset already holds one place, so 8191 Pongs fit here. Of the other three, the drain holds
  // one and two are counted as overflow, which accounts for all 8194.
  EXPECT_EQ(full.ControlQueue, 8192u);
  EXPECT_EQ(full.OverflowQueue, 2u);

  // "taken" was written before this point, so the difference below covers just what the stall held
  // back.
  const std::uint64_t wireSentBefore = full.WireSent;
  node.resume();
  idle();
  SessionStats flowing = session->Stats();
  EXPECT_EQ(flowing.PendingCredits, 0u);
  EXPECT_EQ(flowing.DataQueue, 0u);
  EXPECT_EQ(flowing.ControlQueue, 0u);
  EXPECT_EQ(flowing.OverflowQueue, 0u);
  EXPECT_EQ(flowing.WriteStallMillis, 0);
  // "stuck", "more", the Reset, 8194 Pongs and three 8-byte grants.
  EXPECT_EQ(flowing.WireSent - wireSentBefore, 21u + 20u + 18u + 8194u * 24u + 3u * 24u);
  EXPECT_FALSE(session->Err()) << session->Err();
}

// Ping state and round-trip figures in whole milliseconds, truncated.
TEST_F(StatsTest, PingFigures) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.hold();
  ASSERT_TRUE(run(writeText(flow, "taken")).value()->ok());
  ASSERT_TRUE(run(writeText(flow, "stuck")).value()->ok());
  // The writer is stuck on "stuck", so the Ping is queued and cannot go out. That is the state in
  // which PingPending is true and PingSent is not.
  ASSERT_TRUE(session->Probe());
  clock.advance(120ms + 900us);
  SessionStats queued = session->Stats();
  EXPECT_TRUE(queued.PingPending);
  EXPECT_FALSE(queued.PingSent);
  EXPECT_EQ(queued.PingWaitMillis, 120);
  EXPECT_EQ(queued.Probes, 1u);
  node.resume();
  idle();
  clock.advance(40ms + 900us);
  SessionStats written = session->Stats();
  EXPECT_FALSE(written.PingPending);
  EXPECT_TRUE(written.PingSent);
  // The wait is counted anew from the moment the Ping was written: 40.9 ms gives 40, and the 120.9
  // ms in the queue are not added.
  EXPECT_EQ(written.PingWaitMillis, 40);

  // Answered after 40.9 ms, then a second probe after 80.5 ms: the smoothed figure is
  // (80.5 + 7 × 40.9) / 8 = 45.85 ms.
  struct Step {
    time::Duration after;
    std::int64_t rtt, srtt;
  };
  bool first = true;
  // The first step answers the Ping that has already waited 40.9 ms, so it sends no probe and adds
  // no time. Its sample also becomes the smoothed figure as it stands.
  for (const Step step : {Step{0ms, 40, 40}, Step{80ms + 500us, 80, 45}}) {
    if (!first) {
      ASSERT_TRUE(session->Probe());
      idle();
      clock.advance(step.after);
    }
    first = false;
    auto pings = node.takeAll(Type::Ping);
    ASSERT_EQ(pings.size(), 1u);
    // The Pong returns the Ping's own payload, which is how the session can match it to the probe.
    node.send(makeFrame(Type::Pong, 0, pings[0].Payload.view()));
    idle();
    SessionStats answered = session->Stats();
    EXPECT_EQ(answered.RTTMillis, step.rtt);
    EXPECT_EQ(answered.SmoothedRTTMillis, step.srtt);
    EXPECT_FALSE(answered.PingPending);
    EXPECT_FALSE(answered.PingSent);
    EXPECT_EQ(answered.PingWaitMillis, 0);
  }
  SessionStats last = session->Stats();
  EXPECT_EQ(last.Probes, 2u);
  EXPECT_EQ(last.Pongs, 2u);
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(StatsTest, AFailedSessionKeepsItsCounters) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.send(dataFrame(Type::Data, flow->flowId(), 100));
  idle();
  ASSERT_TRUE(run(writeText(flow, "hello")).value()->ok());
  // Taken before the error arrives, so that it can stand as the expected value for everything the
  // failure must leave alone.
  const SessionStats before = session->Stats();
  EXPECT_EQ(before.WireSent, 23u + 21u) << "OpenTCP and the data";
  EXPECT_EQ(before.WireReceived, 23u + 116u) << "OpenOK and the data";
  node.send(codeFrame(Type::SessionError, 0, AccessRevoked));
  idle();
  ASSERT_EQ(codeOfError(session->Err()), AccessRevoked);
  SessionStats after = session->Stats();
  EXPECT_EQ(after.Flows, 0u);
  // The SessionError itself is counted: a 16-byte header and a 2-byte code.
  EXPECT_EQ(after.WireReceived, before.WireReceived + 18u);
  // The two fields that are meant to change have been checked above. Setting them back lets one
  // comparison cover all the others, and since the clock has not moved, the times must match too.
  after.WireReceived = before.WireReceived;
  after.Flows = before.Flows;
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace korvel::core::draxo
