// What the dispatch does with the stream frames: traffic kind, acknowledgements owed,
// resumes, credit probes and the stall watch.
#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"

namespace korvel::core::draxo2::testing {
namespace {

class SessionFramesTest : public SessionFixture {};

crypto::Bytes payload(std::size_t n) { return crypto::Bytes(n, 0x33); }

TEST_F(SessionFramesTest, ChunksMarkTheSessionsTrafficKind) {
  struct Case {
    const char* name;
    std::uint32_t stream;
    std::uint32_t recvNext;  // the stream's next expected sequence before the chunk
    bool bulk;
    bool interactive;  // sets interactiveAt
    bool bulkTraffic;  // sets bulkAt
  };
  const Case cases[] = {
      {"the control stream", 0, 500, false, true, false},
      {"an early chunk", 1, 63, false, true, false},
      {"an early chunk of a bulk stream", 1, 63, true, false, true},
      {"a chunk past 64", 1, 64, false, false, true},
      {"a chunk at 16 of a bulk stream", 1, 16, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    start(1);
    auto st = c.stream == 0 ? locked([&] { return session->ctrl; }) : addStream(c.stream);
    locked([&] {
      st->recvNext = c.recvNext;
      st->bulk.store(c.bulk);
    });
    advance(5s);
    const std::int64_t now = nowNs();
    peer(0).sendChunk(c.stream, c.recvNext, 1, payload(10));
    idle();
    EXPECT_EQ(session->interactiveAt.load() == now, c.interactive);
    EXPECT_EQ(session->bulkAt.load() == now, c.bulkTraffic);
    locked([&] { EXPECT_EQ(st->recvNext, c.recvNext + 1); });
  }
}

TEST_F(SessionFramesTest, AnInOrderChunkIsAcknowledgedOnItsCarrier) {
  start(2);
  addStream(1);
  peer(1).sendChunk(1, 0, 1, payload(100));
  idle();
  advance(50ms);
  std::optional<ackFrame> got;
  for (const auto& f : peer(0).takeAll(frameType::fAck)) got = *parseAckFrame(frameType::fAck, f.body);
  for (const auto& f : peer(1).takeAll(frameType::fAck)) got = *parseAckFrame(frameType::fAck, f.body);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->stream, 1u);
  EXPECT_EQ(got->cum, 1u);
}

// Frames that arrive in one read wake the pump once, after the last of them; a frame cut
// by the read must not hold that wake-up back while the reader waits for its rest.
TEST_F(SessionFramesTest, FramesOfOneReadAreAcknowledgedWithoutWaitingForTheNextRead) {
  start(1);
  addStream(1);
  idle();
  crypto::Bytes wire;
  for (std::uint32_t seq = 0; seq < 4; ++seq) append3(wire, frameType::fChunk, 1, seq, 1, payload(1000));
  const std::size_t cut = wire.size() - 500;  // the fourth chunk's end comes later
  peer(0).sendRaw(crypto::Bytes(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(cut)));
  idle();  // no time passes: only the wake-up can bring the acknowledgement out
  std::optional<ackFrame> got;
  for (const auto& f : peer(0).takeAll(frameType::fAck)) got = *parseAckFrame(frameType::fAck, f.body);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->cum, 3u);

  peer(0).sendRaw(crypto::Bytes(wire.begin() + static_cast<std::ptrdiff_t>(cut), wire.end()));
  idle();
  got.reset();
  for (const auto& f : peer(0).takeAll(frameType::fAck)) got = *parseAckFrame(frameType::fAck, f.body);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->cum, 4u);
}

TEST_F(SessionFramesTest, AResumeRaisesTheGenerationTakesItsAckAndOwesOne) {
  start(1);
  auto st = addStream(1);
  locked([&] {
    st->recvGen = 2;
    session->unackSet.add(st);
  });
  peer(0).sendResume(1, 5, 0, 0);
  peer(0).sendResume(1, 3, 0, 0);  // an older generation never lowers it
  idle();
  locked([&] {
    EXPECT_EQ(st->recvGen, 5u);
    // Nothing was sent and the peer expects 0: the acknowledgement settles everything.
    EXPECT_FALSE(session->unackSet.has(st));
  });
  // The owed acknowledgement went out.
  advance(50ms);
  EXPECT_GE(peer(0).count(frameType::fAck), 1u);
}

TEST_F(SessionFramesTest, AResumeNamingMoreThanWasSentTakesNoAck) {
  start(1);
  auto st = addStream(1);
  locked([&] { session->unackSet.add(st); });
  peer(0).sendResume(1, 1, 0, 9);  // nothing was sent: 9 is beyond
  idle();
  EXPECT_FALSE(car(0)->dead);
  locked([&] { EXPECT_TRUE(session->unackSet.has(st)); });
}

TEST_F(SessionFramesTest, ACreditProbeWithCreditOwesAnAcknowledgement) {
  lim = fixtureLimits(true);
  start(1);
  auto st = addStream(1);
  idle();
  peer(0).got().clear();
  peer(0).sendCreditProbe(1);
  idle();
  advance(50ms);
  EXPECT_FALSE(car(0)->dead);
  EXPECT_GE(peer(0).count(frameType::fAck2), 1u);
  (void)st;
}

TEST_F(SessionFramesTest, AStalledCarrierIsMarkedAndLoggedOnce) {
  start(2);
  locked([&] {
    auto& k = *session->carriers[0];
    k.inflight = 1000;
    k.oweSince = clock.now();
    k.srtt = 50ms;
    k.rttvar = 10ms;
  });
  advance(5s);
  session->wake();
  idle();
  EXPECT_TRUE(car(0)->wasStalled);
  EXPECT_EQ(car(0)->stalls, 1u);
  std::size_t lines = 0;
  for (const auto& l : *logs) {
    if (l.rfind("draxo2: carrier 1 stalled (gap ", 0) == 0) {
      ++lines;
      EXPECT_NE(l.find(", inflight 1000, probe out "), std::string::npos) << l;
      EXPECT_NE(l.find(" ago, srtt "), std::string::npos) << l;
    }
  }
  EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
