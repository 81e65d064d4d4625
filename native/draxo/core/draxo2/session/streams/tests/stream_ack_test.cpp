#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "native/draxo/core/draxo2/session/streams/tests/stream_test_support.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

class StreamAckTest : public SessionFixture {
 protected:
  streamRef st;
  void SetUp() override {
    start(2);
    st = addStream(1);
  }
  ackFrame ack(std::uint32_t cum, std::vector<sackRange> sack = {}, std::uint32_t window = 65536) {
    ackFrame a;
    a.stream = 1;
    a.cum = cum;
    a.window = window;
    a.sack = std::move(sack);
    return a;
  }
  // Gives back what a case left in flight (session mutex held).
  void releaseAll() { st->releaseSend(); }
  std::vector<std::uint32_t> unackedSeqs() {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < st->unacked.size(); ++i) {
      if (st->unacked[i]) out.push_back(st->una + static_cast<std::uint32_t>(i));
    }
    return out;
  }
};

TEST_F(StreamAckTest, CumulativeAndSelectivePartsFreeWhatTheyCover) {
  struct Case {
    const char* name;
    std::uint32_t cum;
    std::vector<sackRange> sack;
    std::int64_t freed;
    std::uint32_t una;
    std::vector<std::uint32_t> left;
  };
  const std::vector<Case> cases = {
      {"cumulative", 3, {}, 3000, 3, {3, 4, 5, 6, 7}},
      {"nothing new", 0, {}, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"selective above una", 1, {{3, 5}}, 3000, 1, {1, 2, 5, 6, 7}},
      {"range below una clipped", 4, {{2, 6}}, 6000, 6, {6, 7}},
      {"range past nextSeq ignored", 0, {{6, 20}}, 2000, 0, {0, 1, 2, 3, 4, 5}},
      {"selective then head passes", 2, {{2, 4}, {5, 6}}, 5000, 4, {4, 6, 7}},
      {"cum beyond nextSeq stops there", 9, {}, 8000, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = newStream(session, 1);
    st = fresh;
    locked([&] {
      putInFlight(*session, *st, car(0), 8, 1000);
      const std::int64_t heldBefore = session->sendHeld.load();
      EXPECT_EQ(st->onAck(session->now(), ack(c.cum, c.sack)), c.freed);
      EXPECT_EQ(st->una, c.una);
      EXPECT_EQ(unackedSeqs(), c.left);
      EXPECT_EQ(st->unackedB, static_cast<std::int64_t>(c.left.size()) * 1000);
      EXPECT_EQ(st->sendHeld.load(), st->unackedB);
      EXPECT_EQ(session->sendHeld.load(), heldBefore - c.freed);
      // Every byte acknowledged leaves the carrier's in-flight count.
      EXPECT_EQ(car(0)->inflight, st->unackedB);
      releaseAll();
    });
  }
}

TEST_F(StreamAckTest, FinBoundsTheCumulativePoint) {
  locked([&] {
    putInFlight(*session, *st, car(0), 3, 100);
    st->finQueued = true;
    st->finSeq = 3;
    // cum 5 acknowledges the FIN (it is beyond finSeq) but una stops at finSeq.
    EXPECT_EQ(st->onAck(session->now(), ack(5)), 300);
    EXPECT_TRUE(st->finAcked);
    EXPECT_EQ(st->una, 3u);
    releaseAll();
  });
  auto other = newStream(session, 3);
  locked([&] {
    putInFlight(*session, *other, car(0), 3, 100);
    auto a = ack(4);
    a.stream = 3;
    // Without a FIN queued, nextSeq + 1 acknowledges up to nextSeq only.
    EXPECT_EQ(other->onAck(session->now(), a), 300);
    EXPECT_FALSE(other->finAcked);
    EXPECT_EQ(other->una, 3u);
    other->releaseSend();
  });
}

TEST_F(StreamAckTest, DeliveryOnACarrierDeclaresEarlierWritesThereLost) {
  const std::int64_t t0 = nowNs();
  locked([&] {
    // 0..3 on carrier A written in order, 4 on carrier B, 5 on A but not yet written.
    putInFlight(*session, *st, car(0), 4, 500, {t0 + 1000, t0 + 2000, t0 + 3000, t0 + 4000});
    putInFlight(*session, *st, car(1), 1, 500, {t0 + 1500});
    putInFlight(*session, *st, car(0), 1, 500);
    // Chunk 2 is acknowledged selectively: 0 and 1 went out on A before it and are lost;
    // 3 was written after it, 4 went on another carrier, 5 is still queued.
    st->onAck(session->now(), ack(0, {{2, 3}}));
    std::vector<std::uint32_t> lost;
    for (const auto& ch : st->rtxq) lost.push_back(ch->seq);
    EXPECT_EQ(lost, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(st->stats.lost, 2u);
    for (const auto& ch : st->rtxq) {
      EXPECT_FALSE(ch->inflight);
      EXPECT_EQ(ch->on.load(), nullptr);
    }
    // A keeps chunks 3 and 5 in flight; B keeps chunk 4.
    EXPECT_EQ(car(0)->inflight, 1000);
    EXPECT_EQ(car(1)->inflight, 500);
    EXPECT_EQ(st->rackWrote, t0 + 3000);
    // A later acknowledgement of the lost chunks clears them from the retransmission queue.
    st->onAck(session->now(), ack(2));
    EXPECT_TRUE(st->rtxq.empty());
    releaseAll();
  });
}

TEST_F(StreamAckTest, RetransmittedOrHedgedDeliveriesInferNoLoss) {
  const std::int64_t t0 = nowNs();
  locked([&] {
    putInFlight(*session, *st, car(0), 3, 500, {t0 + 1000, t0 + 2000, t0 + 3000});
    st->unacked[2]->rtx = 1;
    st->onAck(session->now(), ack(0, {{2, 3}}));
    EXPECT_TRUE(st->rtxq.empty());
    EXPECT_EQ(st->stats.lost, 0u);
    releaseAll();
  });
}

TEST_F(StreamAckTest, WindowFollowsOnlyTheNewestCumulativePoint) {
  locked([&] {
    putInFlight(*session, *st, car(0), 4, 100);
    st->onAck(session->now(), ack(3, {}, 5000));
    EXPECT_EQ(st->peerWin, 5000);
    // An older acknowledgement (cum behind the newest seen) changes nothing.
    st->onAck(session->now(), ack(2, {}, 9000));
    EXPECT_EQ(st->peerWin, 5000);
    st->onAck(session->now(), ack(3, {}, 7000));
    EXPECT_EQ(st->peerWin, 7000);
    releaseAll();
  });
}

TEST_F(StreamAckTest, SelectivelyAcknowledgedBytesCountTowardsTheReorderBudget) {
  locked([&] {
    putInFlight(*session, *st, car(0), 4, 1000);
    st->onAck(session->now(), ack(0, {{1, 3}}));
    EXPECT_EQ(st->sackedB, 2000);
    EXPECT_EQ(st->sackSize.size(), 2u);
    st->onAck(session->now(), ack(3));
    EXPECT_EQ(st->sackedB, 0);
    EXPECT_TRUE(st->sackSize.empty());
    releaseAll();
  });
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
