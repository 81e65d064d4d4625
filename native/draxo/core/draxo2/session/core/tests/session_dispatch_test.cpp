// The frame dispatch: tombs, refused acknowledgements, probe echoes, fBye and the bounds of
// what a node hands in.
#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2::testing {
namespace {

// Scripted peers write frames into a session's carriers, and the replies, the carrier flags and
// the session's tables show what the dispatch made of them. After a write, idle() lets both ends
// run without moving virtual time, so results can be compared exactly. Session state is mostly
// read or set through locked(), which holds the session mutex. A recurring check is how far a bad
// frame reaches: its carrier may die, while the session and its other carriers go on.
class SessionDispatchTest : public SessionFixture {};

crypto::Bytes payload(std::size_t n, std::uint8_t fill = 0x5a) { return crypto::Bytes(n, fill); }

TEST_F(SessionDispatchTest, AChunkForATombedStreamGetsTheTombsAckAndANeverOpenedOneNothing) {
  start(1);
  auto st = addStream(3);
  // The 7 given here comes back as the cumulative value of the acknowledgement below, and true
  // asks for a tomb. Sequence 9 of the later chunk has no influence on that answer.
  locked([&] { session->removeStream(st, 7, true); });
  peer(0).got().clear();

  peer(0).sendChunk(3, 9, 1, payload(10));
  peer(0).sendChunk(5, 0, 1, payload(10));  // stream 5 never existed
  idle();

  // Two chunks went in and one acknowledgement comes out, so the chunk for stream 5 was dropped
  // without a reply and without harm to the carrier.
  auto acks = peer(0).takeAll(frameType::fAck);
  ASSERT_EQ(acks.size(), 1u);
  auto a = parseAckFrame(frameType::fAck, acks[0].body);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->stream, 3u);
  EXPECT_EQ(a->cum, 7u);
  EXPECT_EQ(a->window, 0u);
  EXPECT_TRUE(a->sack.empty());
  EXPECT_FALSE(car(0)->dead);
}

TEST_F(SessionDispatchTest, The4097thTombRemovesTheOldest) {
  start(1);
  locked([&] {
    for (std::uint32_t i = 0; i < 4097; ++i) {
      // The table entry is made by hand because addStream takes session->mu, which locked()
      // already holds here. The ids are odd, from 1 (i = 0) to 8193 (i = 4096).
      auto st = newStream(session, 2 * i + 1);
      session->streams[st->id] = st;
      session->removeStream(st, i, true);
    }
  });
  locked([&] {
    EXPECT_EQ(session->tombs.size(), 4096u);
    EXPECT_EQ(session->tombOrder.size(), 4096u);
    // With room for 4096 tombs, the 4097th pushes out stream 1, the first one removed, while
    // stream 3 and the newest, 8193, remain. The map and its order queue must shrink together,
    // hence both sizes are checked.
    EXPECT_FALSE(session->tombs.count(1));
    EXPECT_TRUE(session->tombs.count(3));
    EXPECT_TRUE(session->tombs.count(2 * 4096 + 1));
  });
}

TEST_F(SessionDispatchTest, RemovingAStreamTakesItOutOfEveryTableOnce) {
  start(1);
  auto st = addStream(1);
  locked([&] {
    session->sendSet.add(st);
    session->ackSet.add(st);
    session->unackSet.add(st);
    session->ackWatch.add(st);
    st->pinned = session->carriers[0];
    // A pinned stream counts as one home of its carrier, so the test sets both sides by hand.
    // Removal has to give the home back exactly once: a second decrement would leave -1 instead of
    // 0.
    st->pinned->homes = 1;
    session->removeStream(st, 0, false);
    // This call asks for a tomb where the first did not, so the empty tomb table below proves that
    // the second call had no effect.
    session->removeStream(st, 0, true);  // already removed: nothing, no tomb
    EXPECT_TRUE(st->removed);
    EXPECT_FALSE(session->streams.count(1));
    EXPECT_FALSE(session->sendSet.has(st) || session->ackSet.has(st) || session->unackSet.has(st) ||
                 session->ackWatch.has(st));
    EXPECT_EQ(session->carriers[0]->homes, 0);
    EXPECT_TRUE(session->tombs.empty());
  });
}

TEST_F(SessionDispatchTest, AnAck2WithoutCreditCostsTheCarrierNotTheSession) {
  start(2);
  addStream(1);
  ackFrame a;
  a.stream = 1;
  // The fixture's limits leave out the "credit" feature, and this flag makes sendAck choose fAck2,
  // a frame type the session did not agree to.
  a.credit = true;
  peer(0).sendAck(a);
  idle();
  EXPECT_TRUE(car(0)->dead);
  EXPECT_TRUE(peer(0).ended());
  EXPECT_FALSE(car(1)->dead);
  EXPECT_FALSE(session->Done().isDone());
  EXPECT_EQ(session->CarrierCount(), 1);
  // Carrier ids in the log count from 1, so carrier 1 is car(0).
  EXPECT_TRUE(logged("draxo2: carrier 1 lost (1 left): protocol"));
}

TEST_F(SessionDispatchTest, RefusalsThatCostTheCarrier) {
  struct Case {
    const char* name;
    std::function<void(scriptedPeer&)> send;
  };
  const Case cases[] = {
      {"credit probe without credit", [](scriptedPeer& p) { p.sendCreditProbe(1); }},
      {"ack beyond what was sent",
       [](scriptedPeer& p) {
         ackFrame a;
         a.stream = 1;
         a.cum = 2;  // nothing sent: at most 1
         p.sendAck(a);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused frame kills carrier 0, so the next case needs a fresh session with two live
    // carriers.
    restart();
    start(2);
    addStream(1);
    c.send(peer(0));
    idle();
    EXPECT_TRUE(car(0)->dead);
    EXPECT_FALSE(car(1)->dead);
    EXPECT_FALSE(session->Done().isDone());
  }
}

TEST_F(SessionDispatchTest, AnAckUpToOnePastTheNextSequenceIsTaken) {
  start(1);
  addStream(1);
  ackFrame a;
  a.stream = 1;
  // Nothing has been sent on the stream, so its next sequence is 0 and 1 is the highest value
  // accepted; the case with 2 in the test above loses the carrier.
  a.cum = 1;
  a.window = 65536;
  peer(0).sendAck(a);
  idle();
  EXPECT_FALSE(car(0)->dead);
}

TEST_F(SessionDispatchTest, ABodyOutsideItsTypesBoundsIsRefusedWhoeverHandsItIn) {
  start(1);
  struct Case {
    frameType t;
    std::size_t n;
  };
  const Case cases[] = {
      {frameType::fProbe, 11},     {frameType::fProbeAck, 13}, {frameType::fFin, 4},
      {frameType::fChunk, 12},     {frameType::fResume, 15},   {frameType::fBye, 0},
      {frameType::fSessionError, 3}, {frameType::fHello, 10},  {frameType::fParity, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.t));
    const crypto::Bytes body(c.n, 0);
    // Calling handleFrame directly bypasses the carrier's reader, which shows that the handler
    // checks lengths itself. A probe body, for instance, is 12 bytes (a 4-byte sequence and an
    // 8-byte time), so 11 is refused, as is 13 for its echo.
    EXPECT_TRUE(runtime::is(session->handleFrame(car(0), c.t, body, clock.now()), ErrProtocol()));
  }
  EXPECT_FALSE(session->Done().isDone());
}

TEST_F(SessionDispatchTest, ProbeIsEchoedOnTheSameCarrier) {
  start(2);
  peer(1).sendProbe(42, 123456789);
  idle();
  auto echoes = peer(1).takeAll(frameType::fProbeAck);
  ASSERT_EQ(echoes.size(), 1u);
  crypto::Bytes expected;
  putU32(expected, 42);
  putU64(expected, 123456789);
  // The body returns unchanged, which lets the sender compute the round trip from its own
  // timestamp. Leaving by another carrier would mix two paths in one measurement.
  EXPECT_EQ(echoes[0].body, expected);
  EXPECT_EQ(peer(0).count(frameType::fProbeAck), 0u);
}

TEST_F(SessionDispatchTest, ProbeEchoesThatGiveNoSample) {
  struct Case {
    const char* name;
    std::uint32_t seq;          // the echo's sequence; the carrier's last probe is 5
    time::Duration sentBefore;  // how long before now the echoed probe was sent
    bool beforeRecovery;        // the carrier recovered after the probe was sent
    bool sample;
  };
  // Sampling and settling are separate outcomes. Sequence 4 gives a sample but leaves probe 5
  // outstanding, whereas an echo of 5 after 5 s settles the probe and gives no sample.
  const Case cases[] = {
      {"a sound echo", 5, 40ms, false, true},
      {"an older probe", 4, 40ms, false, true},
      {"a sequence above the last probe", 6, 40ms, false, false},
      {"sent before the last recovery", 5, 40ms, true, false},
      {"a round trip of 5 s", 5, 5s, false, false},
      {"a round trip of 0", 5, 0ms, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    start(1);
    const std::int64_t sentNs = nowNs() - c.sentBefore.count();
    locked([&] {
      auto& k = *session->carriers[0];
      k.probeSeq = 5;
      k.probeOutstanding = true;
      k.probeSent = clock.now() - c.sentBefore;
      // Half the interval puts the recovery between the send and the echo: the probe left 40 ms
      // ago and the carrier recovered 20 ms ago.
      if (c.beforeRecovery) k.recoveredAt = clock.now() - c.sentBefore / 2;
    });
    peer(0).sendProbeAck(c.seq, static_cast<std::uint64_t>(sentNs));
    idle();
    locked([&] {
      const auto& k = *session->carriers[0];
      if (c.sample) {
        // The first sample becomes srtt as it is, with no smoothing against the initial zero.
        // Equality is exact because idle() does not advance the clock.
        EXPECT_EQ(k.srtt, c.sentBefore);
      } else {
        EXPECT_EQ(k.srtt, time::Duration::zero());
      }
      // Only the echo of the last probe settles it.
      EXPECT_EQ(k.probeOutstanding, c.seq != 5);
    });
  }
}

TEST_F(SessionDispatchTest, ASecondByeChangesNothingAndRetireOfADrainingCarrierDoesNothing) {
  start(2);
  peer(0).sendBye();
  idle();
  EXPECT_TRUE(car(0)->draining);
  EXPECT_FALSE(car(0)->dead);
  const auto before = session->ranking.load();
  peer(0).sendBye();
  idle();
  EXPECT_TRUE(car(0)->draining);
  EXPECT_FALSE(car(0)->dead);

  // Forgets earlier frames so that the count below covers only what retire() sends.
  peer(0).got().clear();
  session->retire(car(0));
  idle();
  EXPECT_EQ(peer(0).count(frameType::fBye), 0u);
  // Two seconds is well past the one-second delay after which a retired carrier is dropped.
  advance(2s);
  EXPECT_FALSE(car(0)->dead);  // no retirement was arranged
  (void)before;
}

TEST_F(SessionDispatchTest, RetireSaysByeAndDropsTheCarrierAfterOneSecond) {
  start(2);
  peer(0).got().clear();
  session->retire(car(0));
  idle();
  EXPECT_TRUE(car(0)->draining);
  auto byes = peer(0).takeAll(frameType::fBye);
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0].body, (crypto::Bytes{0, 0}));
  // The bye went out at time zero, so 999 ms is the last whole millisecond at which the carrier
  // must still live.
  advance(999ms);
  EXPECT_FALSE(car(0)->dead);
  advance(1ms);
  EXPECT_TRUE(car(0)->dead);
  EXPECT_TRUE(logged("draxo2: carrier 1 lost (1 left): retired"));
  EXPECT_FALSE(session->Done().isDone());
}

TEST_F(SessionDispatchTest, CarrierCountLeavesStandbyCarriersOut) {
  start(2);
  addCarrier(true);
  idle();
  EXPECT_EQ(session->CarrierCount(), 2);
  EXPECT_EQ(locked([&] { return session->carriers.size(); }), 3u);
}

TEST_F(SessionDispatchTest, AStandbyCarrierStartsFromTheSmallestRoundTrip) {
  start(2);
  // The round trips must be in place before the join, since the new carrier takes its starting
  // values from them at that point. The smaller minimum, 20 ms, wins over 40 ms and gives srtt 25
  // ms and rttvar 5 ms.
  locked([&] {
    session->carriers[0]->minrtt = 40ms;
    session->carriers[1]->minrtt = 20ms;
  });
  const auto i = addCarrier(true);
  locked([&] {
    EXPECT_EQ(car(i)->minrtt, 20ms);
    EXPECT_EQ(car(i)->srtt, 25ms);
    EXPECT_EQ(car(i)->rttvar, 5ms);
  });
}

TEST_F(SessionDispatchTest, JoinsAndLossesReachOnCarriers) {
  std::vector<int> counts;
  // Starting without carriers lets the callback be installed before the first join, so no change
  // goes unrecorded.
  start(0);
  session->onCarriers = [&counts](int n) { counts.push_back(n); };
  addCarrier(false);
  addCarrier(true);
  addCarrier(false);
  session->carrierLost(car(0), runtime::closedError());
  session->carrierLost(car(0), runtime::closedError());  // again: nothing more
  idle();
  // A standby join is reported too, but with an unchanged count: regular 1, standby still 1,
  // regular 2, then 1 after the loss. The repeated loss reports nothing, while the join counter
  // below includes the standby and reaches 3.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 1}));
  EXPECT_EQ(sessionStats::get(session->stats.carrierJoins), 3u);
  EXPECT_EQ(sessionStats::get(session->stats.carrierLosses), 1u);
}

TEST_F(SessionDispatchTest, BytesInCountTheHeaderOfEveryFrame) {
  start(1);
  const auto before = sessionStats::get(session->stats.bytesIn);
  peer(0).sendProbe(1, 1);
  peer(0).sendBye();
  idle();
  // The probe has a 12-byte body and the bye 2 bytes, each behind a 16-byte header: 28 + 18 = 46.
  EXPECT_EQ(sessionStats::get(session->stats.bytesIn) - before, 12u + 16 + 2 + 16);
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
