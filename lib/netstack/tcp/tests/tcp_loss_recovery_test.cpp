// Loss recovery of one connection driven segment by segment on virtual time: limited
// transmit, the rate reduction of a recovery, a lost retransmission and a lost tail, each
// repaired before the retransmission timer.

#include "lib/netstack/tcp/seq_num.h"
#include "lib/netstack/tcp/tests/tcp_scripted.h"

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

// Every ACK of the scripts comes back a round trip (the handshake's 100 ms) after what it
// acknowledges, so that the timers meet realistic estimates: SRTT 100 ms, RTO 300 ms, a
// tail probe after 200 ms and a reordering window of 25 ms.
class TcpLossRecovery : public ScriptedTcp {
 protected:
  // Establishes (SACK and timestamps as asked), queues `segments` full segments and takes
  // the first flight (the initial window: ten segments).
  std::shared_ptr<TcpStreamConn> sendingConnection(std::size_t segments, bool sack = true, bool timestamps = false) {
    auto options = synOptions(sack);
    if (timestamps) options.timestamps = Timestamps{1, 0};
    auto conn = establish(1234, options);
    if (!conn) return nullptr;
    mss = connection()->sendMss() - (timestamps ? 12 : 0);  // the payload beside the timestamp option
    base = stackIss + 1;
    writer.emplace(start(rt, writeAll(conn, pattern(segments * mss), false)));
    clock.runUntilIdle();
    firstFlight = dataSegments(takeSent());
    EXPECT_EQ(firstFlight.size(), 10u);
    return conn;
  }
  std::uint32_t segment(std::uint32_t n) const { return base + n * mss; }  // start of the n-th, from 0
  // A duplicate ACK (of snd.una) with one SACK block, when given.
  void duplicateAck(std::optional<SackBlock> block) {
    auto dup = fromApp();
    if (block) dup.options.sack = {*block};
    inject(dup);
  }
  static std::vector<std::uint32_t> seqs(const std::vector<SentSegment>& sent) {
    std::vector<std::uint32_t> out;
    for (const auto& s : dataSegments(sent)) out.push_back(s.header.seq);
    return out;
  }

  std::uint32_t mss = 0;
  std::uint32_t base = 0;
  std::vector<SentSegment> firstFlight;
  std::optional<runtime::testing::Outcome<runtime::Error>> writer;
};

class TcpLimitedTransmit : public TcpLossRecovery, public ::testing::WithParamInterface<bool> {};

TEST_P(TcpLimitedTransmit, TheFirstDuplicateAcksEachSendANewSegment) {
  const bool sack = GetParam();
  ASSERT_TRUE(sendingConnection(20, sack));
  clock.advance(100ms);
  // The first segment was lost; each duplicate ACK tells of one more that arrived.
  auto block = [&](std::uint32_t upTo) -> std::optional<SackBlock> {
    if (!sack) return std::nullopt;
    return SackBlock{segment(1), segment(upTo)};
  };
  duplicateAck(block(2));
  EXPECT_EQ(seqs(takeSent()), (std::vector<std::uint32_t>{segment(10)}));
  duplicateAck(block(3));
  EXPECT_EQ(seqs(takeSent()), (std::vector<std::uint32_t>{segment(11)}));
  // The third finds the loss: the first segment goes again before anything new.
  duplicateAck(block(4));
  const auto third = seqs(takeSent());
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third[0], segment(0));
  EXPECT_EQ(counters().retransmits.value(), 1u);
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sack, TcpLimitedTransmit, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("sack") : std::string("no_sack"); });

TEST_F(TcpLossRecovery, WithoutSackDuplicatesOfTheRecoveredFlightStartNoSecondRecovery) {
  ASSERT_TRUE(sendingConnection(40, false));
  clock.advance(100ms);
  for (int i = 0; i < 3; ++i) duplicateAck(std::nullopt);  // the first segment was lost
  takeSent();
  ASSERT_EQ(counters().fastRetransmits.value(), 1u);
  const std::uint32_t recover = segment(12);  // ten sent, two more by limited transmit
  ackAll(recover);                            // the retransmission arrived: recovery ends
  EXPECT_FALSE(dataSegments(takeSent()).empty());
  // Duplicates of that ACK may be the echoes of the recovery's own retransmissions (RFC
  // 6582 3.2): they start no recovery and resend nothing.
  const auto retransmitted = counters().retransmits.value();
  for (int i = 0; i < 3; ++i) duplicateAck(std::nullopt);
  for (auto sq : seqs(takeSent())) EXPECT_TRUE(seq::gt(sq, recover)) << "resent " << sq - base;
  EXPECT_EQ(counters().retransmits.value(), retransmitted);
  EXPECT_EQ(counters().fastRetransmits.value(), 1u);
}

TEST_F(TcpLossRecovery, RecoverySendsAsTheAcksComeAndEndsAtHalfTheWindow) {
  ASSERT_TRUE(sendingConnection(80));
  // Slow start to a window of twenty: each ACK of the first flight lets two more go.
  clock.advance(100ms);
  for (std::uint32_t n = 1; n <= 10; ++n) ackAll(segment(n));
  EXPECT_EQ(dataSegments(takeSent()).size(), 20u);
  EXPECT_EQ(connection()->congestionWindow() / mss, 20u);
  // Of the second flight (segments 10..29) the first is lost; the others arrive one by one.
  clock.advance(100ms);
  std::vector<std::size_t> newPerAck;
  for (std::uint32_t upTo = 12; upTo <= 30; ++upTo) {
    duplicateAck(SackBlock{segment(11), segment(upTo)});
    std::size_t fresh = 0;
    for (auto sq : seqs(takeSent())) {
      if (seq::ge(sq, segment(30))) ++fresh;
    }
    newPerAck.push_back(fresh);
  }
  EXPECT_EQ(counters().fastRetransmits.value(), 1u);
  // From the loss on (the third ACK), about every second ACK sends a new segment at once,
  // rather than none until half the flight is acknowledged.
  std::size_t early = 0;
  for (std::size_t i = 3; i < 10; ++i) early += newPerAck[i];
  EXPECT_GE(early, 3u);
  std::size_t total = 0;
  for (auto n : newPerAck) total += n;
  EXPECT_LE(*std::max_element(newPerAck.begin(), newPerAck.end()), 2u);  // no burst
  // The retransmission arrives: recovery ends with half the flight as the window, not the
  // little the last ACK left in flight.
  ackAll(segment(30));
  EXPECT_GE(total, 8u);
  EXPECT_GE(connection()->congestionWindow(), 10 * mss);
  EXPECT_LE(connection()->congestionWindow(), 12 * mss);
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
}

TEST_F(TcpLossRecovery, ALostRetransmissionIsSentAgainBeforeTheTimer) {
  ASSERT_TRUE(sendingConnection(40));
  clock.advance(100ms);
  // The second segment was lost; all the others of the flight arrived.
  ackAll(segment(1));
  takeSent();
  duplicateAck(SackBlock{segment(2), segment(10)});
  const auto recovery = seqs(takeSent());
  ASSERT_FALSE(recovery.empty());
  EXPECT_EQ(recovery[0], segment(1));  // the retransmission, then new data behind it
  ASSERT_GE(recovery.size(), 2u);
  const std::uint32_t newest = recovery.back() + mss;
  // A round trip on, everything sent after the retransmission arrived, the retransmission
  // did not: it goes again at once.
  clock.advance(100ms);
  duplicateAck(SackBlock{segment(2), newest});
  const auto again = seqs(takeSent());
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0], segment(1));
  EXPECT_EQ(counters().lostRetransmits.value(), 1u);
  ackAll(newest);
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
}

class TcpTailLossProbe : public TcpLossRecovery, public ::testing::WithParamInterface<bool> {};

TEST_P(TcpTailLossProbe, AProbeRepairsALostTailBeforeTheTimer) {
  const bool timestamps = GetParam();
  ASSERT_TRUE(sendingConnection(10, true, timestamps));
  clock.advance(100ms);
  // The last two segments were lost: nothing tells of them.
  ackAll(segment(8));
  EXPECT_TRUE(takeSent().empty());
  const auto acked = clock.now();
  ASSERT_TRUE(clock.advanceUntil([&] { return sentCount() > 0; }, 2s));
  // The probe: the last segment again, two round trips on, before the timer.
  EXPECT_EQ(clock.now() - acked, 200ms);
  EXPECT_LT(clock.now() - acked, connection()->rto());
  EXPECT_EQ(seqs(takeSent()), (std::vector<std::uint32_t>{segment(9)}));
  EXPECT_EQ(counters().tailLossProbes.value(), 1u);
  // Its SACK shows the ninth lost, which goes at once. With timestamps the SACK echoes the
  // segment that last moved the cumulative ACK (the eighth), as receivers do for data out
  // of order: that tells nothing of which copy arrived.
  clock.advance(100ms);
  auto sack = fromApp();
  sack.options.sack = {{segment(9), segment(10)}};
  if (timestamps) sack.options.timestamps = Timestamps{2, firstFlight[7].options.timestamps->value};
  inject(sack);
  EXPECT_EQ(seqs(takeSent()), (std::vector<std::uint32_t>{segment(8)}));
  ackAll(segment(10));
  EXPECT_EQ(counters().retransmits.value(), 2u);
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
  // Everything is acknowledged: no timer sends anything more.
  clock.advance(5s);
  EXPECT_TRUE(dataSegments(takeSent()).empty());
}

TEST_P(TcpTailLossProbe, AProbeBackSoonerThanTheFlightsRoundTripsStillRepairsTheTail) {
  const bool timestamps = GetParam();
  ASSERT_TRUE(sendingConnection(10, true, timestamps));
  clock.advance(100ms);
  ackAll(segment(8));  // a round trip of 100 ms: the minimum so far
  takeSent();
  ASSERT_TRUE(clock.advanceUntil([&] { return sentCount() > 0; }, 2s));
  EXPECT_EQ(seqs(takeSent()), (std::vector<std::uint32_t>{segment(9)}));
  // The probe went into an empty network: its SACK is back in 10 ms, sooner than any round
  // trip the flight took, so it may pass for the first copy's. Either way the ninth went
  // before it and is lost, found once the reordering window has passed.
  clock.advance(10ms);
  auto sack = fromApp();
  sack.options.sack = {{segment(9), segment(10)}};
  if (timestamps) sack.options.timestamps = Timestamps{2, firstFlight[7].options.timestamps->value};
  inject(sack);
  const auto sacked = clock.now();
  ASSERT_TRUE(clock.advanceUntil([&] { return sentCount() > 0; }, 2s));
  EXPECT_LE(clock.now() - sacked, 25ms);
  EXPECT_EQ(seqs(takeSent()), (std::vector<std::uint32_t>{segment(8)}));
  ackAll(segment(10));
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Timestamps, TcpTailLossProbe, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("timestamps") : std::string("no_timestamps");
});

TEST_F(TcpLossRecovery, ATinyMssCannotGrowTheRetransmitQueuePastItsBound) {
  // A peer asks for 64-byte segments and acknowledges them one by one: slow start would
  // soon have thousands in flight, each an entry of the queue.
  auto options = synOptions();
  options.mss = 64;
  auto conn = establish(1234, options);
  ASSERT_TRUE(conn);
  const std::uint32_t seg = connection()->sendMss();
  ASSERT_EQ(seg, 64u);
  auto w = start(rt, writeAll(conn, pattern(400000), false));
  clock.runUntilIdle();
  std::uint32_t acked = stackIss + 1;
  std::size_t most = 0;
  for (int i = 0; i < 3000; ++i) {
    takeSent();
    acked += seg;
    ackAll(acked);
    most = std::max(most, connection()->segmentsInFlight());
    if (most > RetransmitQueue::kMaxEntries) break;
  }
  EXPECT_EQ(most, RetransmitQueue::kMaxEntries);
  EXPECT_GT(connection()->congestionWindow(), RetransmitQueue::kMaxEntries * seg);  // the bound held it back
  // What the queue takes is charged with the connection's memory, beside the bytes queued.
  std::size_t queued;
  {
    std::lock_guard lock(connection()->socket()->mutex);
    queued = connection()->socket()->tx.size() + connection()->socket()->rx.size();
  }
  EXPECT_EQ(connection()->memoryCharged(), queued + connection()->segmentsInFlight() * sizeof(RetransmitQueue::Entry));
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
