/*
 * Checks credit accounting in both directions: what this side may still send, and what it allows
 * the peer to send. Sending is bounded by a stream edge and a session edge, compared with running
 * byte counts, and popPending is where queued data meets them. On the receiving side chunks raise
 * the counts, reads free room through hold, and grant, regrant and creditScan adjust or recount
 * what is allowed. Streams removed early live on as zombies until a final byte count closes their
 * account. The tests reach session state through locked and move the clock by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "native/draxo/core/draxo2/session/credit.h"
#include "native/draxo/core/draxo2/session/streams/tests/stream_test_support.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

// The wire carries the low 32 bits of a 64-bit edge, so direction comes from the difference modulo
// 2^32. From 0x1FFFFFF00 to wire 0x00000100 that is +0x200, which gives 0x200000100; the reverse
// case is -0x200 and leaves the edge alone.
TEST(CreditAdvanceTest, WireEdgeMovesTheLocalEdgeOnlyForward) {
  struct Case {
    const char* name;
    std::uint64_t local;
    std::uint32_t wire;
    std::uint64_t want;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"ahead", 1000, 5000, 5000, true},
      {"equal", 5000, 5000, 5000, false},
      {"behind", 5000, 4000, 5000, false},
      {"across the 32-bit wrap", 0x1FFFFFF00ull, 0x00000100u, 0x200000100ull, true},
      {"behind across the wrap", 0x200000100ull, 0xFFFFFF00u, 0x200000100ull, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t edge = c.local;
    EXPECT_EQ(advance(edge, c.wire), c.moved);
    EXPECT_EQ(edge, c.want);
  }
}

class CreditTest : public SessionFixture {
 protected:
  streamRef st;
  void SetUp() override {
    lim = fixtureLimits(true);
    start(1);
    st = addStream(1);
  }
  // Delivers a chunk of generation 1 under the session lock and returns whether the stream took
  // it.
  bool chunkIn(const streamRef& s, std::uint32_t seq, std::size_t len) {
    return locked([&] { return s->onChunk(seq, 1, payload(len), session->now()); });
  }
  // Fills the queue without going through Write: neither sendHeld counter rises and queueSend is
  // not called, so a test can call popPending itself and see exactly what one call takes.
  void pend(const streamRef& s, std::size_t len) {
    std::lock_guard lock(s->mu);
    s->pending.push_back(payload(len));
    s->pendingB += static_cast<std::int64_t>(len);
  }
};

// Reserve and budget add up to the window in each row: 8,388,608 - 262,144 = 8,126,464. The
// reserve is a thirty-second, a quarter and a half of the window as it shrinks, and both session
// edges start at the budget, not at the full window.
TEST_F(CreditTest, ReserveAndBudgetFollowTheConnectionWindow) {
  struct Case {
    std::int64_t window;
    std::int64_t reserve;
    std::int64_t budget;
  };
  const std::vector<Case> cases = {
      {8388608, 262144, 8126464},
      {262144, 65536, 196608},
      {98304, 49152, 49152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    locked([&] {
      session->lim.ConnectionWindow = c.window;
      session->initCredit();
      EXPECT_TRUE(session->credit);
      EXPECT_EQ(session->ctrlReserve, c.reserve);
      EXPECT_EQ(session->dataBudget, c.budget);
      EXPECT_EQ(session->cEdge, static_cast<std::uint64_t>(c.budget));
      EXPECT_EQ(session->sEdgeAdv, static_cast<std::uint64_t>(c.budget));
    });
  }
}

// Data streams start with 65,536 bytes in each direction and the control stream with 262,144.
// Nothing has been sent yet, so creditAhead, the distance from sentU to edgeU, equals the whole
// edge.
TEST_F(CreditTest, NewStreamsStartAtTheirInitialCredit) {
  EXPECT_EQ(st->edgeU, 65536u);
  EXPECT_EQ(st->edge, 65536u);
  EXPECT_EQ(st->creditAhead.load(), 65536);
  EXPECT_EQ(session->ctrl->edgeU, 262144u);
  EXPECT_EQ(session->ctrl->edge, 262144u);
}

TEST_F(CreditTest, ShortCreditSendsNoTinyFragments) {
  struct Case {
    std::uint64_t room;
    std::size_t want;  // 0: nothing sent
  };
  // Each stream queues one buffer of 16,384 bytes. Room of 4,095 sends nothing, 4,096 is the
  // smallest prefix that goes out, and room of 20,000 sends the buffer whole and leaves 3,616 of
  // credit.
  const std::vector<Case> cases = {{4095, 0}, {4096, 4096}, {10000, 10000}, {16384, 16384}, {20000, 16384}};
  std::uint32_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    // The fixture already owns stream 1, so the cases use 3, 5, 7 and so on, each with counters
    // that start at zero.
    auto s = addStream(id += 2);
    pend(s, 16384);
    locked([&] {
      // Only edgeU is set here; popPending stores creditAhead anew from edgeU and sentU once it
      // has taken the bytes.
      s->edgeU = s->sentU + c.room;
      auto ch = s->popPending();
      if (c.want == 0) {
        EXPECT_FALSE(ch);
        return;
      }
      ASSERT_TRUE(ch);
      EXPECT_EQ(ch->size(), c.want);
      EXPECT_EQ(s->sentU, c.want);
      EXPECT_EQ(s->creditAhead.load(), static_cast<std::int64_t>(c.room - c.want));
      EXPECT_EQ(s->pendingB, static_cast<std::int64_t>(16384 - c.want));
    });
  }
}

TEST_F(CreditTest, SessionEdgeLimitsDataStreamsButNotTheControlStream) {
  pend(st, 16384);
  pend(session->ctrl, 16384);
  locked([&] {
    // The stream still has 65,536 of its own credit, but the session leaves 1,000, less than the
    // smallest prefix worth sending. The control stream passes because its bytes are not counted
    // in cSent.
    session->cEdge = session->cSent + 1000;
    EXPECT_FALSE(st->popPending());
    auto ch = session->ctrl->popPending();
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->size(), 16384u);
  });
}

TEST_F(CreditTest, ChunkNeedsStreamAndSessionCredit) {
  struct Case {
    const char* name;
    std::uint64_t streamRoom;
    std::uint64_t sessionRoom;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"exact fit", 1000, 1000, true},
      {"one byte short on the stream", 999, 5000, false},
      {"one byte short on the session", 5000, 999, false},
  };
  std::uint32_t id = 1;
  // The counter belongs to the session, which all cases share, so the expected value carries over
  // from one case to the next.
  std::uint64_t violations = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = addStream(id += 2);
    locked([&] {
      // Both edges are set relative to what was already received, so a 1,000-byte chunk meets
      // exactly the room named in the case.
      s->edge = s->rcvd + c.streamRoom;
      session->sEdgeAdv = session->sRcvd + c.sessionRoom;
    });
    const std::uint64_t before = locked([&] { return session->sRcvd; });
    EXPECT_EQ(chunkIn(s, 0, 1000), c.accepted);
    if (!c.accepted) ++violations;
    EXPECT_EQ(sessionStats::get(session->stats.creditViolations), violations);
    EXPECT_EQ(s->rcvd, c.accepted ? 1000u : 0u);
    // A refused chunk must leave both the stream's and the session's count untouched; otherwise
    // the two sides would disagree about the bytes used. It still asks for an acknowledgement.
    EXPECT_EQ(locked([&] { return session->sRcvd; }), before + (c.accepted ? 1000u : 0u));
    EXPECT_TRUE(s->ackPending);
  }
}

// The final count is a total of bytes, not a chunk number. After 1,000 bytes and a final of 1,500,
// another 1,000 would make 2,000 and is refused, while 500 fits exactly under the same sequence
// number.
TEST_F(CreditTest, KnownFinalCountBoundsLaterChunks) {
  EXPECT_TRUE(chunkIn(st, 0, 1000));
  // The result is an error that tests as true when set, so EXPECT_FALSE means the count was
  // accepted.
  locked([&] { EXPECT_FALSE(session->onFinal(1, 1500)); });
  EXPECT_TRUE(st->peerFinalKnown);
  EXPECT_FALSE(chunkIn(st, 1, 1000));  // would pass the final count
  EXPECT_TRUE(chunkIn(st, 1, 500));
  locked([&] {
    EXPECT_TRUE(runtime::is(session->onFinal(1, 1600), ErrProtocol()));  // another final
    EXPECT_FALSE(session->onFinal(99, 10));  // no such stream and no zombie: ignored
  });
}

TEST_F(CreditTest, FinalCountsThatDoNotFitAreViolations) {
  EXPECT_TRUE(chunkIn(st, 0, 1000));
  struct Case {
    const char* name;
    std::uint64_t n;
  };
  // The stream has received 1,000 bytes and was granted 65,536, so 999 and 65,537 each lie one
  // outside the possible range. A refused count must not be remembered, as the check of
  // peerFinalKnown shows.
  const std::vector<Case> cases = {{"below what was received", 999}, {"beyond the granted edge", 65537}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    locked([&] { EXPECT_TRUE(runtime::is(session->onFinal(1, c.n), ErrProtocol())); });
    EXPECT_FALSE(st->peerFinalKnown);
  }
}

TEST_F(CreditTest, RemovedStreamBecomesAZombieUntilItsFinalSettlesIt) {
  // Chunk 1 is left out, so the stream is removed with a gap: recvNext stays at 1 and chunk 2 is
  // kept in seen, while rcvd counts the bytes of both arrivals.
  EXPECT_TRUE(chunkIn(st, 0, 1000));
  EXPECT_TRUE(chunkIn(st, 2, 1000));
  locked([&] { session->removeStream(st, st->recvNext, true); });
  locked([&] {
    ASSERT_EQ(session->zombies.count(1), 1u);
    const zombie& z = session->zombies.at(1);
    EXPECT_EQ(z.rcvd, 2000u);
    EXPECT_EQ(z.recvNext, 1u);
    EXPECT_EQ(z.seen, (std::set<std::uint32_t>{2}));
    // This side never sent a FIN that was acknowledged: the peer learns its count.
    EXPECT_EQ(session->finals, (std::vector<finalMsg>{{1, 0}}));
    session->finals.clear();

    const std::uint64_t base = session->sRcvd;
    // A late chunk fills the gap and is accounted; one already seen is ignored.
    EXPECT_FALSE(session->zombieChunk(1, 1, 500));
    EXPECT_FALSE(session->zombieChunk(1, 2, 1000));
    // Chunk 1 adds its 500 bytes once and joins up with chunk 2, so recvNext goes from 1 to 3 and
    // seen becomes empty. The repeated chunk 2 adds nothing.
    EXPECT_EQ(session->sRcvd, base + 500);
    EXPECT_EQ(session->zombies.at(1).recvNext, 3u);
    EXPECT_TRUE(session->zombies.at(1).seen.empty());
    // Beyond its credit, or too far ahead: the carrier that brought it is at fault.
    EXPECT_TRUE(runtime::is(session->zombieChunk(1, 3, 70000), ErrProtocol()));
    EXPECT_TRUE(runtime::is(session->zombieChunk(1, 3 + 1048577, 10), ErrProtocol()));
    // An unknown stream without a zombie is ignored.
    EXPECT_FALSE(session->zombieChunk(99, 0, 10));

    // The final count settles the bytes that never arrived.
    session->sessAck = false;
    // The zombie has counted 2,500 bytes, 2,000 before removal and 500 after. A final of 4,000
    // adds the other 1,500, so sRcvd ends 2,000 above base and the zombie can go.
    EXPECT_FALSE(session->onFinal(1, 4000));
    EXPECT_EQ(session->sRcvd, base + 2000);
    EXPECT_TRUE(session->sessAck);
    EXPECT_EQ(session->zombies.count(1), 0u);
  });
}

TEST_F(CreditTest, StreamWhoseFinWasAcknowledgedSendsNoFinal) {
  locked([&] {
    // Both directions are finished: the acknowledged FIN already tells the peer what was sent, and
    // the queued end of stream means nothing more can arrive. So neither a final nor a zombie is
    // needed.
    st->finAcked = true;
    st->eofQueued = true;
    session->removeStream(st, st->recvNext, true);
    EXPECT_TRUE(session->finals.empty());
    EXPECT_TRUE(session->zombies.empty());
  });
}

TEST_F(CreditTest, TheZombieBeyondTheLimitFailsTheSession) {
  locked([&] {
    // One more removal than the 4,096 zombies allowed. The ids 101, 103 and so on stay clear of
    // the fixture's stream 1.
    for (std::uint32_t i = 0; i < 4097; ++i) {
      auto s = newStream(session, 2 * i + 101);
      // newStream alone does not register the stream, so it is entered in the map by hand before
      // removal.
      session->streams[s->id] = s;
      session->removeStream(s, 0, false);
    }
    // The last removal adds no zombie; instead of forgetting an account that is still open, the
    // whole session fails.
    EXPECT_EQ(session->zombies.size(), 4096u);
    EXPECT_LE(session->zombieOrder.size(), 4096u);
  });
  idle();
  ASSERT_TRUE(session->Done().isDone());
  EXPECT_EQ(session->Err().message(), "draxo2: too many streams awaiting final credit settlement");
}

TEST_F(CreditTest, ProbesOfABlockedSenderBackOff) {
  const time::MonoTime t0 = session->now();
  // Starts the blocked episode at t0; the probe times and the final wait are measured from here.
  locked([&] { session->creditBlocked(st, t0); });
  std::vector<time::Duration> at;
  std::size_t probes = 0;
  // 240 steps of 50 ms cover 12 s, enough to see the gap between probes stop growing.
  for (int step = 0; step < 240; ++step) {
    // The node answers the session's own probes, so the carrier stays healthy.
    for (const auto& f : peer(0).takeAll(frameType::fProbe)) peer(0).sendProbeAck(u32(f.body, 0), 0);
    for (const auto& f : peer(0).takeAll(frameType::fCreditProbe)) {
      EXPECT_EQ(u32(f.body, 0), 1u);
      ++probes;
    }
    advance(50ms);
    // Comparing the counter before and after the call ties each probe to the step that sent it,
    // independent of when its frame reaches the peer.
    const std::uint64_t before = sessionStats::get(session->stats.creditProbes);
    const time::MonoTime now = session->now();
    locked([&] { session->creditBlocked(st, now); });
    if (sessionStats::get(session->stats.creditProbes) > before) at.push_back(now - t0);
  }
  // The first probe comes after 500 ms; the gaps that follow are 1, 2, 4 and again 4 seconds, so
  // the back-off is capped.
  EXPECT_EQ(at, (std::vector<time::Duration>{500ms, 1500ms, 3500ms, 7500ms, 11500ms}));
  // Lets frames still under way arrive before the last count.
  idle();
  probes += peer(0).takeAll(frameType::fCreditProbe).size();
  EXPECT_GE(probes, at.size());
  // Credit that arrives ends the episode and counts the wait.
  locked([&] { session->unblocked(st, t0 + 12s); });
  // The default time means that the stream is not blocked.
  EXPECT_EQ(st->blockedAt, time::MonoTime{});
  const auto waited = static_cast<std::uint64_t>(std::chrono::nanoseconds(12s).count());
  EXPECT_EQ(sessionStats::get(session->stats.creditWaitNs), waited);
  EXPECT_EQ(sessionStats::get(session->stats.creditWaitMaxNs), waited);
}

TEST_F(CreditTest, AckFromThePeerGrowsTheSendCredit) {
  pend(st, 16384);
  // One byte below the smallest prefix, so the pending buffer cannot leave and sentU stays at
  // zero.
  locked([&] { st->edgeU = 4095; st->creditAhead = 4095; });
  ackFrame a;
  a.stream = 1;
  a.credit = true;
  a.edge = 4096 + 16384;
  // Repeats the session edge already known, so that the stream edge is the only thing this
  // acknowledgement changes.
  a.sedge = static_cast<std::uint32_t>(locked([&] { return session->cEdge; }));
  std::int64_t freed = locked([&] { return st->onAck(session->now(), a); });
  // Nothing was in flight, so the acknowledgement frees no bytes even though it brings credit.
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(st->edgeU, 20480u);
  EXPECT_EQ(st->creditAhead.load(), 20480);
  // An edge behind the one known changes nothing.
  a.edge = 100;
  locked([&] { st->onAck(session->now(), a); });
  EXPECT_EQ(st->edgeU, 20480u);
}

TEST_F(CreditTest, AbsurdCreditFromThePeerFailsTheSession) {
  ackFrame a;
  a.stream = 1;
  a.credit = true;
  // The distance from the current edge is still below 2^31, so the value reads as a step forward
  // and not as an old edge to be ignored. It has to be refused for its size.
  a.edge = 0x7fff0000u;  // far beyond anything this side could send
  a.sedge = static_cast<std::uint32_t>(locked([&] { return session->cEdge; }));
  locked([&] { st->onAck(session->now(), a); });
  idle();
  ASSERT_TRUE(session->Done().isDone());
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol()));
}

TEST_F(CreditTest, GrantGrowsWithTheReaderAndRepeatsAReopening) {
  // 20,000 bytes received and read: the target is boosted to half the fair share.
  EXPECT_TRUE(chunkIn(st, 0, 16384));
  EXPECT_TRUE(chunkIn(st, 1, 3616));
  // Stands for a reader taking all 20,000 bytes: hold with a negative amount lowers what the
  // stream keeps.
  locked([&] { st->hold(-20000); });
  const auto a = locked([&] { return st->ackFrame(); });
  // fair = (8,126,464 − 524,288) / 1; boost = min(StreamWindow, fair / 2) = 3,801,088.
  EXPECT_EQ(st->target, 3801088);
  // The edge is a running total, so the new target is added to the 20,000 bytes already received.
  EXPECT_EQ(st->edge, 20000u + 3801088u);
  EXPECT_EQ(a.edge, static_cast<std::uint32_t>(20000u + 3801088u));
  EXPECT_TRUE(a.credit);
  EXPECT_EQ(st->lastWin.load(), 3801088);
  // Only credit beyond the initial 65,536 is charged to the session: 3,821,088 - 65,536 =
  // 3,755,552.
  EXPECT_EQ(locked([&] { return session->grantedOut; }), 20000u + 3801088u - 65536u);
}

TEST_F(CreditTest, ReopeningAcknowledgementIsRepeatedTwiceUnlessDataArrives) {
  locked([&] {
    // A small last window makes the next grant count as a reopening, which arms two repeats.
    st->lastWin = 1000;
    st->grant();
    ASSERT_EQ(st->reopenShots, 2);
    const time::MonoTime t = session->now();
    // The repeats are due 200 ms after the grant and 400 ms after that, and each is reported once.
    EXPECT_FALSE(st->reopenDue(t + 199ms));
    EXPECT_TRUE(st->reopenDue(t + 200ms));
    EXPECT_FALSE(st->reopenDue(t + 599ms));
    EXPECT_TRUE(st->reopenDue(t + 600ms));
    EXPECT_FALSE(st->reopenDue(t + 2s));

    st->lastWin = 1000;
    st->grant();
    ASSERT_EQ(st->reopenShots, 2);
    // Data newer than the grant shows that the peer has learned of it, so both remaining repeats
    // are dropped.
    st->lastDataAt = session->now() + 1ms;
    EXPECT_FALSE(st->reopenDue(session->now() + 200ms));
    EXPECT_EQ(st->reopenShots, 0);
  });
}

TEST_F(CreditTest, FinWithdrawsTheGrant) {
  EXPECT_TRUE(chunkIn(st, 0, 16384));
  EXPECT_TRUE(chunkIn(st, 1, 3616));
  locked([&] { st->hold(-20000); });
  locked([&] { st->ackFrame(); });
  ASSERT_GT(locked([&] { return session->grantedOut; }), 0u);
  // The FIN follows chunks 0 and 1 directly, so no more data can come and the unused grant returns
  // to the session for other streams.
  locked([&] { EXPECT_FALSE(st->onFin(2)); });
  EXPECT_EQ(locked([&] { return session->grantedOut; }), 0u);
  EXPECT_FALSE(locked([&] { return session->starved.has(st); }));
}

TEST_F(CreditTest, RegrantPicksStarvedStreamsThatCanGrow) {
  EXPECT_TRUE(chunkIn(st, 0, 16384));
  EXPECT_TRUE(chunkIn(st, 1, 3616));
  auto done = addStream(3);
  locked([&] {
    // A starved stream that a plan can grow joins the acknowledgement set; a finished one
    // leaves the starved set.
    done->finRecv = true;
    session->starved.add(st);
    session->starved.add(done);
    // Reading the 20,000 bytes is what gives this stream something to gain from a new plan.
    st->hold(-20000);
    session->regrant();
    EXPECT_TRUE(session->ackSet.has(st));
    EXPECT_FALSE(session->ackSet.has(done));
    EXPECT_FALSE(session->starved.has(done));
  });
}

TEST_F(CreditTest, ScanCountsActiveReceiversAndIdleGrants) {
  auto idleOne = addStream(3);
  EXPECT_TRUE(chunkIn(st, 0, 1000));
  EXPECT_TRUE(chunkIn(idleOne, 0, 1000));
  locked([&] {
    idleOne->edge = 200000;  // 134,464 granted beyond the initial window
    idleOne->hold(-1000);
    // Id 77 has no zombie, so it counts as settled, while 78 still has one and must stay.
    session->zombieOrder = {77, 78};
    session->zombies[78] = zombie{};
  });
  advance(600ms);
  locked([&] {
    // After 600 ms neither stream counts as recent; the fresh time brings back this one only,
    // leaving the other's extra credit to be counted as idle.
    st->lastDataAt = session->now();
    session->creditScan(session->now());
    EXPECT_EQ(session->activeRecv.load(), 1);
    EXPECT_EQ(session->idleOut, 200000 - 65536);
    // Settled ids leave the head of the retirement order.
    EXPECT_EQ(session->zombieOrder, (std::deque<std::uint32_t>{78}));
  });
}

TEST_F(CreditTest, AStreamCountsAsActiveFromItsFirstChunkNotTheNextScan) {
  auto other = addStream(3);
  EXPECT_TRUE(chunkIn(st, 0, 1000));
  EXPECT_TRUE(chunkIn(st, 1, 1000));
  locked([&] { EXPECT_EQ(session->activeRecv.load(), 1); });
  EXPECT_TRUE(chunkIn(other, 0, 20000));
  locked([&] {
    EXPECT_EQ(session->activeRecv.load(), 2);
    // The second receiver's boost is half of a budget shared by two, not by one.
    other->hold(-20000);
    other->grant();
    // An eighth of the budget is 1,015,808, so the cap of 524,288 applies. The target becomes
    // (8,126,464 - 524,288) / 2 / 2 = 1,900,544.
    const std::int64_t reserve = std::min<std::int64_t>(session->dataBudget / 8, 524288);
    EXPECT_EQ(other->target, (session->dataBudget - reserve) / 2 / 2);
  });
  advance(600ms);
  locked([&] {
    // With this, both streams have been read empty, and after 600 ms without data the scan counts
    // neither.
    st->hold(-2000);
    session->creditScan(session->now());
    EXPECT_EQ(session->activeRecv.load(), 0);
  });
  // Counted again by its next chunk.
  EXPECT_TRUE(chunkIn(st, 2, 1000));
  locked([&] { EXPECT_EQ(session->activeRecv.load(), 1); });
}

TEST_F(CreditTest, WriterWaitsForCreditAndTheNodesGrantLetsItFinish) {
  auto out = startWrite(rt, st, 200000);
  idle();
  // Queued data may exceed the remaining credit by 65,536 bytes; only the credit goes out.
  ASSERT_FALSE(out->has_value());
  EXPECT_EQ(st->sendHeld.load(), 131072);
  std::size_t onWire = 0;
  auto count = [&] {
    for (const auto& f : peer(0).takeAll(frameType::fChunk)) {
      // The first field of a chunk body is the stream id; the header fields are taken off so that
      // only payload is added up, and other streams are passed over.
      if (u32(f.body, 0) == 1) onWire += f.body.size() - chunkFields;
    }
  };
  for (int round = 0; round < 10; ++round) {
    advance(10ms);
    count();
  }
  // Without acknowledgements nothing beyond the initial credit is chunked.
  EXPECT_LE(onWire, 65536u);
  EXPECT_LE(st->sentU, 65536u);
  EXPECT_GT(onWire, 0u);
  // The node acknowledges what arrived and grants credit for everything.
  ackFrame a;
  a.stream = 1;
  a.credit = true;
  // Acknowledges every chunk numbered so far, which frees budget, while the edge below brings
  // credit. The writer needs both to finish.
  a.cum = locked([&] { return st->nextSeq; });
  // A total from the start of the stream, not an addition to the earlier 65,536.
  a.edge = 200000;
  a.sedge = static_cast<std::uint32_t>(locked([&] { return session->cEdge; }));
  peer(0).sendAck(a);
  // Waits for both the payload on the wire and the writer's result, since the writer can finish
  // while its last bytes are still queued. The round limit ends a stalled run.
  for (int round = 0; round < 40 && (onWire < 200000 || !out->has_value()); ++round) {
    advance(10ms);
    count();
  }
  ASSERT_TRUE(out->has_value());
  EXPECT_TRUE((*out)->ok());
  EXPECT_EQ(onWire, 200000u);
  EXPECT_EQ(st->sentU, 200000u);
  EXPECT_EQ(locked([&] { return session->cSent; }), 200000u);
}

TEST_F(CreditTest, ReaderPaceMarksALaggingReaderAndForgetsItAgain) {
  const time::MonoTime t0 = session->now();
  struct Step {
    time::Duration at;
    bool lagging;
    std::uint64_t rel;
    double rate;
    bool bound;
  };
  // The third field is a running total of bytes released: 30,000 in the first 300 ms give 100,000
  // bytes a second, and each of the next two windows adds 30,000 at the same pace.
  const std::vector<Step> steps = {
      {0ms, false, 0, 0, false},             // the first call only records
      {100ms, true, 10000, 0, false},        // too soon to measure
      {300ms, true, 30000, 100000, true},    // two of three calls lagged: reader-bound
      {600ms, false, 60000, 100000, true},   // one quiet window is not enough
      {900ms, false, 90000, 100000, false},  // a second one clears it
      {3000ms, false, 90000, 0, false},      // a long quiet gap forgets the rate
  };
  locked([&] {
    for (const auto& s : steps) {
      SCOPED_TRACE(s.at.count());
      st->readerPace(t0 + s.at, s.lagging, s.rel);
      EXPECT_DOUBLE_EQ(st->readRate, s.rate);
      EXPECT_EQ(st->readerBound, s.bound);
    }
  });
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
