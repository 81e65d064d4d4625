// The connection state machine driven segment by segment: retransmission and back-off,
// fast retransmit, reassembly, zero windows, keep-alive, FIN and RST races, TIME-WAIT.

#include "lib/netstack/tcp/tests/tcp_scripted.h"

#include "lib/runtime/conn_errors.h"

#include <malloc.h>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

// Bytes of heap in use now, as the allocator (or the sanitizer's) counts them.
std::size_t heapInUse() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return ::mallinfo2().uordblks;
#endif
}

class TcpRetransmission : public ScriptedTcp {
 protected:
  static TcpSettings settings() {
    auto s = scriptSettings();
    s.maxRetransmits = 3;
    return s;
  }
  TcpRetransmission() : ScriptedTcp(settings()) {}
};

TEST_F(TcpRetransmission, TimerBacksOffThenGivesUpWithReset) {
  auto conn = establish(1234, synOptions(), 100ms);  // one RTT sample of 100 ms: RTO 300 ms
  ASSERT_TRUE(conn);
  auto reader = start(rt, readAll(conn));
  auto w = start(rt, writeAll(conn, pattern(1000), false));
  clock.runUntilIdle();
  auto first = dataSegments(takeSent());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].header.seq, stackIss + 1);
  std::vector<time::Duration> gaps;
  auto last = clock.now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clock.advanceUntil([&] { return sentCount() > 0; }, 10s));
    auto again = takeSent();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].header.seq, stackIss + 1);  // the same bytes again
    EXPECT_EQ(again[0].payload, first[0].payload);
    gaps.push_back(clock.now() - last);
    last = clock.now();
  }
  EXPECT_EQ(gaps, (std::vector<time::Duration>{300ms, 600ms, 1200ms}));
  // The fourth expiry ends the connection: a RST, and the reader learns of the time-out.
  ASSERT_TRUE(clock.advanceUntil([&] { return reader.ready(); }, 10s));
  auto rst = takeSent();
  ASSERT_EQ(rst.size(), 1u);
  EXPECT_TRUE(rst[0].has(flag::rst));
  EXPECT_EQ(clock.now() - last, 2400ms);
  EXPECT_TRUE(reader.value()->error.isTimeout()) << reader.value()->error;
  EXPECT_EQ(counters().rtoTimeouts.value(), 4u);
  EXPECT_EQ(counters().retransmits.value(), 3u);
  EXPECT_EQ(counters().resetsSent.value(), 1u);
  EXPECT_EQ(counters().establishedResets.value(), 1u);
  EXPECT_EQ(tcp.connectionCount(), 0u);
}

TEST_F(TcpRetransmission, SynAckIsRetransmittedAndARepeatedSynGetsItAgain) {
  acceptAll();
  SegmentFields syn;
  syn.seq = kAppIss;
  syn.flags = flag::syn;
  syn.options = synOptions();
  inject(syn);
  ASSERT_EQ(takeSent().size(), 1u);
  clock.advance(1s);  // initial RTO
  auto again = takeSent();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].has(flag::syn) && again[0].has(flag::ack));
  inject(syn);  // the application retransmits its SYN: answered at once
  again = takeSent();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].has(flag::syn) && again[0].has(flag::ack));
  EXPECT_EQ(acceptor->requests, 1u);
}

struct FastRetransmitCase {
  const char* name;
  bool sack;
  int dupAcks;          // duplicate ACKs sent
  bool expectResend;    // segment 2 resent before any timer
  bool growWindow = false;    // each ACK offers a larger window, as Linux's do
  bool repeatBlocks = false;  // each ACK repeats the first one's SACK block
  // Waited after the ACKs: a single SACK finds the loss once the reordering window (a
  // quarter of the 20 ms round trip) has passed.
  time::Duration waitAfter{};
  bool withBlocks = true;  // with SACK: the ACKs carry blocks
};

void PrintTo(const FastRetransmitCase& c, std::ostream* out) { *out << c.name; }

class TcpFastRetransmit : public ScriptedTcp, public ::testing::WithParamInterface<FastRetransmitCase> {};

TEST_P(TcpFastRetransmit, ResendsTheMissingSegmentOnDuplicateAcks) {
  const auto& c = GetParam();
  auto conn = establish(1234, synOptions(c.sack));
  ASSERT_TRUE(conn);
  const std::uint32_t mss = connection()->sendMss();
  auto w = start(rt, writeAll(conn, pattern(5 * mss), false));
  clock.runUntilIdle();
  auto segs = dataSegments(takeSent());
  ASSERT_EQ(segs.size(), 5u);
  const std::uint32_t base = stackIss + 1;
  clock.advance(20ms);  // the ACKs come back a round trip later
  ackAll(base + mss);   // segment 1 arrived, segment 2 was lost
  for (int i = 0; i < c.dupAcks; ++i) {
    auto dup = fromApp();
    const std::uint32_t blockEnd = static_cast<std::uint32_t>(3 + (c.repeatBlocks ? 0 : i));
    if (c.sack && c.withBlocks) dup.options.sack = {{base + 2 * mss, base + blockEnd * mss}};
    if (c.growWindow) dup.window = static_cast<std::uint16_t>(60000 + 1000 * i);
    inject(dup);
  }
  clock.advance(c.waitAfter);
  auto resent = dataSegments(takeSent());
  if (c.expectResend) {
    ASSERT_FALSE(resent.empty());
    EXPECT_EQ(resent[0].header.seq, base + mss);
    EXPECT_EQ(counters().retransmits.value(), 1u);
  } else {
    EXPECT_TRUE(resent.empty());
  }
  EXPECT_EQ(counters().rtoTimeouts.value(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpFastRetransmit,
                         ::testing::Values(FastRetransmitCase{"two_dupacks_wait", false, 2, false},
                                           FastRetransmitCase{"third_dupack_resends", false, 3, true},
                                           FastRetransmitCase{"sack_third_dupack", true, 3, true},
                                           // New SACK news makes a duplicate whatever the window.
                                           FastRetransmitCase{"sack_news_with_growing_window", true, 3, true, true},
                                           // Without SACK a window update is no duplicate.
                                           FastRetransmitCase{"window_updates_without_sack", false, 3, false, true},
                                           // Nor is an ACK that tells nothing new and moves the window.
                                           FastRetransmitCase{"stale_sack_with_growing_window", true, 3, false, true,
                                                              true},
                                           // One SACK of a segment sent after the hole is enough,
                                           // once the reordering window has passed.
                                           FastRetransmitCase{"single_sack_after_reordering_window", true, 1, true,
                                                              false, false, 10ms},
                                           // With SACK, repeated window updates tell of no loss.
                                           FastRetransmitCase{"sack_same_window_without_blocks", true, 3, false,
                                                              false, false, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedTcp, OutOfOrderSegmentsAreReassembledAndSacked) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  const auto data = pattern(300);
  auto part = [&](std::size_t from) { return std::vector<std::byte>(data.begin() + from, data.begin() + from + 100); };
  const std::uint32_t base = kAppIss + 1;
  auto seg = [&](std::size_t from) {
    auto s = fromApp(flag::ack, part(from));
    s.seq = base + static_cast<std::uint32_t>(from);
    return s;
  };
  inject(seg(200));
  auto acks = takeSent();
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].header.ack, base);
  EXPECT_EQ(acks[0].options.sack, (std::vector<SackBlock>{{base + 200, base + 300}}));
  inject(seg(100));
  acks = takeSent();
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].options.sack, (std::vector<SackBlock>{{base + 100, base + 300}}));
  inject(seg(100));  // a duplicate changes nothing
  takeSent();
  inject(seg(0));
  acks = takeSent();
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].header.ack, base + 300);
  EXPECT_TRUE(acks[0].options.sack.empty());
  std::vector<std::byte> got(1000);
  auto r = start(rt, conn->read(got));
  clock.runUntilIdle();
  ASSERT_TRUE(r.ready());
  EXPECT_EQ(std::vector<std::byte>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(r.value()->bytes)), data);
}

TEST_F(ScriptedTcp, AHoleAfterEveryByteIsHeldOnlyUpToTheHoleBound) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  constexpr std::size_t kSegments = 1000;  // the odd bytes, one a segment; every even one missing
  const auto data = pattern(2 * kSegments);
  const std::uint32_t base = kAppIss + 1;
  for (std::size_t i = 0; i < kSegments; ++i) {
    const std::size_t at = 2 * i + 1;
    auto s = fromApp(flag::ack, {data[at]});
    s.seq = base + static_cast<std::uint32_t>(at);
    inject(s);
  }
  const auto acks = takeSent();
  ASSERT_EQ(acks.size(), kSegments);  // each one answered at once
  const std::size_t bound = TcpSettings{}.maxOutOfOrderRanges;
  EXPECT_EQ(counters().outOfOrderDropped.value(), kSegments - bound);
  // What is held is what the ACKs report: the latest held byte first, then the highest.
  const std::uint32_t lastHeld = base + static_cast<std::uint32_t>(2 * (bound - 1) + 1);
  EXPECT_EQ(acks.back().options.sack.front(), (SackBlock{lastHeld, lastHeld + 1}));
  EXPECT_EQ(acks.back().header.ack, base);
  // The charge covers the bookkeeping of every held piece, not only its byte.
  EXPECT_GE(connection()->memoryCharged(), bound * (1 + ReassemblyQueue::kPieceOverhead));
  // Sent again in order, every byte arrives.
  inject(fromApp(flag::ack | flag::psh, data));
  std::vector<std::byte> got(data.size() + 100);
  auto r = start(rt, conn->read(got));
  clock.runUntilIdle();
  ASSERT_TRUE(r.ready());
  got.resize(r.value()->bytes);
  EXPECT_EQ(got, data);
  EXPECT_EQ(takeSent().back().header.ack, base + data.size());
}

TEST_F(ScriptedTcp, OutOfOrderChargeCoversTheHeapTheQueueTakes) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  const std::uint32_t base = kAppIss + 1;
  auto oneByteAt = [&](std::uint32_t at) {
    auto s = fromApp(flag::ack, {std::byte{7}});
    s.seq = base + at;
    inject(s);
  };
  oneByteAt(1001);  // the first hole's allocations aside
  takeSent();
  const std::size_t heapBefore = heapInUse();
  const std::size_t chargedBefore = connection()->memoryCharged();
  constexpr std::uint32_t kPieces = 60;  // within the hole bound: all held
  for (std::uint32_t i = 0; i < kPieces; ++i) oneByteAt(1 + 2 * i);
  takeSent();
  const std::size_t heapGrowth = heapInUse() - heapBefore;
  const std::size_t chargeGrowth = connection()->memoryCharged() - chargedBefore;
  ASSERT_GT(heapGrowth, kPieces) << "the allocator reports no heap use";
  // A little slack for what the runtime itself keeps; the queue's own heap is charged.
  EXPECT_GE(chargeGrowth + 1024, heapGrowth);
}

TEST_F(ScriptedTcp, ZeroWindowIsProbedWithBackOffUntilItOpens) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  ackAll(stackIss + 1, 0);  // the application's buffer is full
  auto w = start(rt, writeAll(conn, pattern(1000), false));
  clock.runUntilIdle();
  EXPECT_TRUE(dataSegments(takeSent()).empty());
  std::vector<time::Duration> gaps;
  auto last = clock.now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clock.advanceUntil([&] { return sentCount() > 0; }, 30s));
    auto probe = takeSent();
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_TRUE(probe[0].payload.empty());
    EXPECT_EQ(probe[0].header.seq, stackIss);  // just below the window: it must be answered
    gaps.push_back(clock.now() - last);
    last = clock.now();
    ackAll(stackIss + 1, 0);  // answered, still shut
  }
  EXPECT_EQ(gaps, (std::vector<time::Duration>{300ms, 600ms, 1200ms}));
  ackAll(stackIss + 1, 1000);  // a window update (scaled by 4: 4000 bytes)
  auto data = dataSegments(takeSent());
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].payload.size(), 1000u);
  EXPECT_TRUE(w.ready());
}

TEST_F(ScriptedTcp, KeepAliveProbesIdleConnectionAndEndsADeadOne) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  conn->setKeepAlive(KeepAlive{true, 10s, 1s, 3});
  clock.runUntilIdle();
  auto reader = start(rt, readAll(conn));
  clock.advance(10s);
  auto probe = takeSent();
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(probe[0].header.seq, stackIss);
  ackAll(stackIss + 1);  // alive: the idle time starts again
  clock.advance(9s);
  EXPECT_EQ(sentCount(), 0u);
  clock.advance(1s);
  EXPECT_EQ(takeSent().size(), 1u);
  // Now silent: two more probes a second apart, then the connection ends.
  clock.advance(2s);
  EXPECT_EQ(takeSent().size(), 2u);
  clock.advance(1s);
  auto last = takeSent();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(last[0].has(flag::rst));
  ASSERT_TRUE(reader.ready());
  EXPECT_TRUE(reader.value()->error.isTimeout());
}

TEST_F(ScriptedTcp, FinThenResetGivesTheDataThenEndOfStream) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  send(flag::ack | flag::fin | flag::psh, pattern(5));
  EXPECT_EQ(connection()->state(), TcpState::closeWait);
  send(flag::rst);
  EXPECT_EQ(tcp.connectionCount(), 0u);
  auto r = start(rt, readAll(conn));
  auto w = start(rt, writeOnce(conn, pattern(10)));
  clock.runUntilIdle();
  EXPECT_EQ(r.value()->data, pattern(5));
  EXPECT_TRUE(runtime::is(r.value()->error, runtime::ErrorKind::endOfStream));
  EXPECT_TRUE(runtime::is(w.value()->error, runtime::ErrorKind::reset)) << w.value()->error;
  EXPECT_EQ(counters().resetsReceived.value(), 1u);
  EXPECT_EQ(counters().establishedResets.value(), 1u);  // from CLOSE-WAIT
}

TEST_F(ScriptedTcp, ResetRacingOurFinEndsWithoutAnEstablishedReset) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  EXPECT_FALSE(conn->closeWrite());
  clock.runUntilIdle();
  auto fin = takeSent();
  ASSERT_EQ(fin.size(), 1u);
  EXPECT_TRUE(fin[0].has(flag::fin));
  EXPECT_EQ(connection()->state(), TcpState::finWait1);
  send(flag::rst);  // the application reset instead of acknowledging
  auto r = start(rt, readAll(conn));
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(r.value()->error, runtime::ErrorKind::reset));
  EXPECT_EQ(counters().establishedResets.value(), 0u);
  EXPECT_EQ(tcp.connectionCount(), 0u);
}

TEST_F(ScriptedTcp, ResetOffTheExactSequenceGetsAChallengeAck) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  auto rst = fromApp(flag::rst);
  rst.seq += 100;  // inside the window, not at rcv.nxt
  inject(rst);
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].has(flag::ack) && !sent[0].has(flag::rst));
  EXPECT_EQ(sent[0].header.ack, kAppIss + 1);
  EXPECT_EQ(connection()->state(), TcpState::established);
  rst.seq += 1000000;  // outside: ignored silently
  inject(rst);
  EXPECT_EQ(sentCount(), 0u);
}

TEST_F(ScriptedTcp, SimultaneousCloseGoesThroughClosingToTimeWait) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  EXPECT_FALSE(conn->closeWrite());
  clock.runUntilIdle();
  ASSERT_TRUE(takeSent().at(0).has(flag::fin));
  send(flag::ack | flag::fin);  // the FINs cross: this one does not acknowledge ours
  EXPECT_EQ(connection()->state(), TcpState::closing);
  auto ack = takeSent();
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0].header.ack, _appNext);
  ackAll(stackIss + 2);  // now ours is acknowledged
  EXPECT_EQ(tcp.connectionCount(), 0u);
  EXPECT_EQ(tcp.timeWaitCount(), 1u);
  // A retransmitted FIN in TIME-WAIT is acknowledged again.
  auto fin = fromApp(flag::ack | flag::fin);
  fin.seq = _appNext - 1;
  inject(fin);
  auto again = takeSent();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].header.ack, _appNext);
  clock.advance(61s);
  EXPECT_EQ(tcp.timeWaitCount(), 0u);
}

TEST_F(ScriptedTcp, CloseWithUnreadDataResets) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  send(flag::ack | flag::psh, pattern(50));
  takeSent();
  // Unread bytes are charged to the connection's memory account.
  EXPECT_EQ(connection()->memoryCharged(), 50u);
  EXPECT_EQ(host.memory().used(), 50u);
  EXPECT_FALSE(conn->close());
  clock.runUntilIdle();
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].has(flag::rst));
  EXPECT_EQ(counters().resetsSent.value(), 1u);
  EXPECT_EQ(counters().establishedResets.value(), 1u);
}

TEST_F(ScriptedTcp, MemoryLimitDropsReceivedBytesUntilTheReaderFreesThem) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  host.memory().setLimits(MemoryLimits{0, 2000});  // per connection
  send(flag::ack | flag::psh, pattern(1500, 1));
  EXPECT_EQ(takeSent().back().header.ack, kAppIss + 1 + 1500);
  auto refused = fromApp(flag::ack | flag::psh, pattern(1000, 2));
  inject(refused);  // would pass the limit: dropped, the ACK does not move
  auto acks = takeSent();
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].header.ack, kAppIss + 1 + 1500);
  EXPECT_GT(host.memory().stats().denials, 0u);
  std::vector<std::byte> buffer(1500);
  auto r = start(rt, conn->read(buffer));
  clock.runUntilIdle();
  EXPECT_EQ(r.value()->bytes, 1500u);
  inject(refused);  // the retransmission fits now
  EXPECT_EQ(takeSent().back().header.ack, kAppIss + 1 + 2500);
  EXPECT_EQ(connection()->memoryCharged(), 1000u);
}

TEST_F(ScriptedTcp, DataAfterCloseIsAnsweredWithReset) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  EXPECT_FALSE(conn->close());
  clock.runUntilIdle();
  ASSERT_TRUE(takeSent().at(0).has(flag::fin));
  ackAll(stackIss + 2);
  EXPECT_EQ(connection()->state(), TcpState::finWait2);
  send(flag::ack | flag::psh, pattern(10));
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].has(flag::rst));
  EXPECT_EQ(tcp.connectionCount(), 0u);
}

TEST_F(ScriptedTcp, SegmentsForNoConnectionAreReset) {
  // No forwarder: a SYN is refused; a stray ACK gets a RST at its ACK number; a RST gets
  // nothing.
  SegmentFields syn;
  syn.seq = 5000;
  syn.flags = flag::syn;
  inject(syn);
  SegmentFields ack;
  ack.seq = 7;
  ack.ack = 4242;
  inject(ack);
  SegmentFields rst;
  rst.flags = flag::rst;
  inject(rst);
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header.flags, flag::rst | flag::ack);
  EXPECT_EQ(sent[0].header.ack, 5001u);
  EXPECT_EQ(sent[1].header.flags, flag::rst);
  EXPECT_EQ(sent[1].header.seq, 4242u);
}

TEST_F(ScriptedTcp, RandomSegmentsNeitherCrashNorBreakTheStream) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  auto reader = start(rt, readAll(conn));
  std::mt19937 random(5);
  const std::uint8_t flagSets[] = {flag::ack, flag::ack | flag::psh, flag::syn, flag::fin | flag::ack, flag::ack | flag::urg,
                                   flag::syn | flag::ack, 0, flag::rst | flag::ack};
  for (int i = 0; i < 3000 && tcp.connectionCount() == 1; ++i) {
    auto s = fromApp(flagSets[random() % std::size(flagSets)], pattern(random() % 3000, static_cast<std::uint32_t>(i)));
    // Mostly near the real numbers, sometimes anywhere.
    s.seq += (random() % 4 == 0) ? static_cast<std::uint32_t>(random()) : static_cast<std::uint32_t>(random() % 200000) - 100000;
    s.ack += (random() % 4 == 0) ? static_cast<std::uint32_t>(random()) : static_cast<std::uint32_t>(random() % 4000) - 2000;
    s.window = static_cast<std::uint16_t>(random());
    if (random() % 3 == 0) s.options.sack = {{static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())}};
    if ((s.flags & flag::rst) && random() % 10 != 0) continue;  // keep the connection alive a while
    inject(s);
    takeSent();
    clock.advance(std::chrono::milliseconds(random() % 50));
  }
  clock.advance(300s);
  SUCCEED();  // no crash, no hang, no sanitizer report
}

class TcpTimeWaitBound : public ScriptedTcp {
 protected:
  static TcpSettings settings() {
    auto s = scriptSettings();
    s.maxTimeWait = 4;
    return s;
  }
  TcpTimeWaitBound() : ScriptedTcp(settings()) {}
};

TEST_F(TcpTimeWaitBound, OldestEntriesAreRecycledAndANewerSynReopens) {
  for (std::uint16_t port = 2000; port < 2010; ++port) {
    auto conn = establish(port);
    ASSERT_TRUE(conn);
    EXPECT_FALSE(conn->close());
    clock.runUntilIdle();
    send(flag::ack | flag::fin);  // acknowledges our FIN and sends its own
    ackAll(stackIss + 2);
    takeSent();
  }
  EXPECT_EQ(tcp.connectionCount(), 0u);
  EXPECT_EQ(tcp.timeWaitCount(), 4u);
  EXPECT_EQ(counters().timeWaitRecycled.value(), 6u);
  // A new SYN of the last flow beyond its old sequence space starts a new connection.
  const std::size_t requests = acceptor->requests;
  SegmentFields syn;
  syn.from = 2009;
  syn.seq = kAppIss + 100000;
  syn.flags = flag::syn;
  inject(syn);
  EXPECT_EQ(acceptor->requests, requests + 1);
  EXPECT_EQ(tcp.timeWaitCount(), 3u);
}

class TcpDelayedAck : public ScriptedTcp {
 protected:
  TcpDelayedAck() : ScriptedTcp(TcpSettings{}) {}
};

TEST_F(TcpDelayedAck, LoneSegmentIsAcknowledgedAfterTheDelaySecondAtOnce) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  send(flag::ack, pattern(100));
  EXPECT_EQ(sentCount(), 0u);
  clock.advance(40ms);
  EXPECT_EQ(takeSent().size(), 1u);
  send(flag::ack, pattern(100));
  send(flag::ack, pattern(100));
  EXPECT_EQ(takeSent().size(), 1u);  // the second segment is acknowledged at once
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
