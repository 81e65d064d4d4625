// The scheduler inside a running session: the pump drives it on virtual time and the
// frames are read at the node's end of each carrier.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

asio::awaitable<void> writeBytes(streamRef st, std::shared_ptr<crypto::Bytes> data) {
  co_await st->Write(std::as_bytes(std::span(*data)));
}

// Frames of one type for one stream (the first body field), taken from the peer.
std::vector<readFrameResult> framesFor(testing::scriptedPeer& p, frameType t, std::uint32_t stream) {
  std::vector<readFrameResult> out;
  for (auto& f : p.takeAll(t)) {
    if (u32(f.body, 0) == stream) out.push_back(std::move(f));
  }
  return out;
}

class SchedSession : public testing::SessionFixture {
 protected:
  void write(const streamRef& st, std::size_t n) {
    rt.spawn(writeBytes(st, std::make_shared<crypto::Bytes>(n, 0x61)));
    idle();
  }
};

// New data goes to the carrier with the better score; the node's acknowledgement settles
// it and the stream leaves the unacknowledged set.
TEST_F(SchedSession, ChunksGoToTheBestCarrierUntilAcknowledged) {
  start(2);
  locked([&] {
    car(0)->sample(60ms);
    car(1)->sample(15ms);
    // Measured rates, so each queue takes all three chunks at once.
    car(0)->rateBps = 1e6;
    car(1)->rateBps = 10e6;
  });
  auto st = addStream(1);
  write(st, 3 * MaxChunk);
  EXPECT_TRUE(framesFor(peer(0), frameType::fChunk, 1).empty());
  const auto chunks = framesFor(peer(1), frameType::fChunk, 1);
  ASSERT_EQ(chunks.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u32(chunks[i].body, 4), i);
  EXPECT_EQ(locked([&] { return car(1)->inflight; }), 3 * MaxChunk);

  ackFrame a;
  a.stream = 1;
  a.cum = 3;
  a.window = 4194304;
  peer(1).sendAck(a);
  idle();
  EXPECT_EQ(locked([&] { return car(1)->inflight; }), 0);
  EXPECT_FALSE(locked([&] { return session->unackSet.has(st); }));
}

// With credit, the acknowledgement of a received chunk is sent on the best carrier and
// copied on the other one.
TEST_F(SchedSession, CreditAcknowledgementIsCopiedOnTheSecondCarrier) {
  lim = testing::fixtureLimits(true);
  start(2);
  addStream(1);
  peer(0).sendChunk(1, 0, 1, crypto::Bytes(100, 7));
  idle();
  const auto first = framesFor(peer(0), frameType::fAck2, 1);
  const auto copy = framesFor(peer(1), frameType::fAck2, 1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(first[0].body, copy[0].body);
  EXPECT_EQ(sessionStats::get(session->stats.ackCopies), 1u);
}

// After the last chunk the stream acknowledges twice more while idle, around 150 ms and
// 600 ms later, and then stays quiet.
TEST_F(SchedSession, IdleAcknowledgementShotsOnTheWakeTimer) {
  start(1);
  addStream(1);
  peer(0).sendChunk(1, 0, 1, crypto::Bytes(100, 7));
  idle();
  std::size_t acks = framesFor(peer(0), frameType::fAck, 1).size();
  EXPECT_EQ(acks, 1u);
  struct step {
    time::Duration until;
    std::size_t total;
  };
  time::Duration at{};
  for (const auto& s : std::vector<step>{{140ms, 1}, {200ms, 2}, {590ms, 2}, {700ms, 3}, {3s, 3}}) {
    advance(s.until - at);
    at = s.until;
    acks += framesFor(peer(0), frameType::fAck, 1).size();
    EXPECT_EQ(acks, s.total) << "at " << std::chrono::duration_cast<std::chrono::milliseconds>(at).count() << " ms";
  }
}

// A chunk the node does not acknowledge gets a recovery copy on the other carrier once a
// probe time-out has passed without progress (210 ms while the carrier has no round-trip
// sample); the original transmission stays where it is.
TEST_F(SchedSession, UnacknowledgedHeadGetsARecoveryCopyOnTheOtherCarrier) {
  start(2);
  auto st = addStream(1);
  write(st, 1000);
  ASSERT_EQ(framesFor(peer(0), frameType::fChunk, 1).size(), 1u);
  advance(190ms);
  EXPECT_TRUE(framesFor(peer(1), frameType::fChunk, 1).empty());
  EXPECT_EQ(sessionStats::get(session->stats.recoveryCopies), 0u);
  advance(70ms);
  const auto copies = framesFor(peer(1), frameType::fChunk, 1);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(u32(copies[0].body, 4), 0u);
  EXPECT_EQ(sessionStats::get(session->stats.recoveryCopies), 1u);
  EXPECT_EQ(sessionStats::get(session->stats.retransmits), 0u);
  EXPECT_EQ(locked([&] { return car(0)->inflight; }), 1000);
  EXPECT_EQ(locked([&] { return car(1)->inflight; }), 0);
  advance(50ms);
  EXPECT_TRUE(framesFor(peer(1), frameType::fChunk, 1).empty());
  EXPECT_TRUE(framesFor(peer(0), frameType::fChunk, 1).empty());
}

// A stream that has sent PromoteBytes becomes bulk and gets a home carrier at the next
// pass; from then on its new chunks travel on that carrier only, while the node
// acknowledges everything with a window of four chunks.
TEST_F(SchedSession, StreamPastPromoteBytesIsPinnedToOneHome) {
  start(2);
  locked([&] {
    for (auto& c : cars) c->rateBps = 50e6;  // roomy queues: chunks spread by score alone
  });
  auto st = addStream(1);
  write(st, 40 * MaxChunk);
  std::vector<int> carrierOf(40, -1);
  std::uint32_t cum = 0;
  for (int round = 0; round < 200 && cum < 40; ++round) {
    for (int p = 0; p < 2; ++p) {
      for (auto& f : framesFor(peer(static_cast<std::size_t>(p)), frameType::fChunk, 1)) {
        const std::uint32_t seq = u32(f.body, 4);
        ASSERT_LT(seq, 40u);
        if (carrierOf[seq] < 0) carrierOf[seq] = p;
      }
    }
    while (cum < 40 && carrierOf[cum] >= 0) ++cum;
    ackFrame a;
    a.stream = 1;
    a.cum = cum;
    a.window = 65536;  // four chunks at a time, so each pass sends a few
    peer(0).sendAck(a);
    advance(5ms);
  }
  ASSERT_EQ(cum, 40u);
  const carrierRef home = locked([&] { return st->pinned; });
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(st->bulk.load());
  const int homeIndex = home == car(0) ? 0 : 1;
  // Before, the interactive stream's chunks went to both carriers.
  EXPECT_NE(std::count(carrierOf.begin(), carrierOf.begin() + 16, 1 - homeIndex), 0);
  // Chunks from the 17th on (256 KiB sent) leave only on the home; allow the one pass in
  // which the promotion happened.
  for (std::uint32_t seq = 20; seq < 40; ++seq) EXPECT_EQ(carrierOf[seq], homeIndex) << "chunk " << seq;
  EXPECT_EQ(locked([&] { return home->homes; }), 1);
}

}  // namespace
}  // namespace korvel::core::draxo2
