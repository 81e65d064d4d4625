// Evacuation of a lost or draining carrier: its chunks go back to their streams and an end
// mark that went out on it is sent again at once.
#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"

namespace korvel::core::draxo2::testing {
namespace {

class SessionEvacuateTest : public SessionFixture {
 protected:
  // Stream `id` as if chunks 0 .. n-1 of 100 bytes and then its end mark had been sent on
  // carrier `on`, none acknowledged; `pinned` pins it to that carrier.
  streamRef sentOn(std::uint32_t id, std::size_t on, std::uint32_t n, bool pinned) {
    auto st = addStream(id);
    locked([&] {
      const carrierRef c = session->carriers.at(on);
      for (std::uint32_t seq = 0; seq < n; ++seq) {
        auto ch = std::make_shared<chunk>();
        ch->seq = seq;
        ch->data = draxo::PayloadBuffer::copyOf(crypto::Bytes(100, 0x41));
        ch->car = c;
        ch->inflight = true;
        ch->sentAt = clock.now();
        ch->on.store(c.get());
        st->unacked.push_back(ch);
        st->unackedB += 100;
        c->inflight += 100;
      }
      st->nextSeq = n;
      st->sentBytes = 100 * n;
      st->finQueued = true;
      st->finSeq = n;
      st->finSent = true;
      st->finAt = clock.now();
      st->finCar = c;
      if (pinned) {
        st->pinned = c;
        ++c->homes;
      }
      session->unackSet.add(st);
    });
    return st;
  }
};

TEST_F(SessionEvacuateTest, ALostCarriersChunksAndEndMarkGoBackToTheStream) {
  start(2);
  auto st = sentOn(1, 0, 3, false);
  const carrierRef lostCar = car(0);
  session->carrierLost(lostCar, runtime::closedError());
  locked([&] {
    ASSERT_EQ(st->rtxq.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(st->rtxq[i]->seq, i);
      EXPECT_FALSE(st->rtxq[i]->inflight);
      EXPECT_EQ(st->rtxq[i]->on.load(), nullptr);
    }
    EXPECT_EQ(lostCar->inflight, 0);
    // The end mark is unsent and the stream is queued to send it again now.
    EXPECT_FALSE(st->finSent);
    EXPECT_TRUE(session->sendSet.has(st));
  });
}

TEST_F(SessionEvacuateTest, AnEvacuatedEndMarkIsSentAgainOnAnotherCarrierWithoutWaiting) {
  start(2);
  auto st = sentOn(1, 0, 0, false);  // only the end mark is out
  peer(1).got().clear();
  session->carrierLost(car(0), runtime::closedError());
  idle();
  bool fin = false;
  for (const auto& f : peer(1).takeAll(frameType::fFin)) {
    fin = fin || (u32(f.body, 0) == 1 && u32(f.body, 4) == 0);
  }
  EXPECT_TRUE(fin) << "the end mark did not go out on the remaining carrier";
  locked([&] {
    EXPECT_TRUE(st->finSent);
    EXPECT_EQ(st->finCar, car(1));
  });
}

TEST_F(SessionEvacuateTest, AnEndMarkOfAStreamOutsideTheUnacknowledgedSetIsQueuedToo) {
  start(2);
  auto st = sentOn(1, 0, 0, false);
  locked([&] { session->unackSet.remove(st); });
  locked([&] { session->evacuate(car(0), clock.now()); });
  locked([&] {
    EXPECT_FALSE(st->finSent);
    EXPECT_TRUE(session->sendSet.has(st));
  });
}

TEST_F(SessionEvacuateTest, APinnedStreamLeavesTheCarrierAndItsHomeCountDrops) {
  start(2);
  auto st = sentOn(1, 0, 2, true);
  EXPECT_EQ(car(0)->homes, 1);
  session->carrierLost(car(0), runtime::closedError());
  locked([&] {
    EXPECT_NE(st->pinned, car(0));
    EXPECT_EQ(car(0)->homes, 0);
    for (const auto& ch : st->unacked) EXPECT_FALSE(ch->inflight && ch->car == car(0));
    EXPECT_TRUE(session->sendSet.has(st));
  });
}

TEST_F(SessionEvacuateTest, ChunksOnOtherCarriersStayInFlight) {
  start(2);
  auto st = sentOn(1, 1, 2, false);  // on carrier 1
  session->carrierLost(car(0), runtime::closedError());
  locked([&] {
    EXPECT_TRUE(st->rtxq.empty());
    for (const auto& ch : st->unacked) EXPECT_TRUE(ch->inflight);
    EXPECT_EQ(car(1)->inflight, 200);
    EXPECT_TRUE(st->finSent);
  });
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
