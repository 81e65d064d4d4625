#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct MaintainTest : ::testing::Test, MaintBench {
  MaintainTest() { advance(1min); }
  void maintain() {
    std::lock_guard lock(s->mu);
    s->maintain(now());
  }
  // A stream whose FIN went out on c at `at` and is not acknowledged.
  streamRef finSentOn(std::uint32_t id, const carrierRef& c, time::MonoTime at) {
    auto st = open(id);
    st->finQueued = true;
    st->finSent = true;
    st->finAt = at;
    st->finCar = c;
    std::lock_guard lock(s->mu);
    s->unackSet.add(st);
    return st;
  }
};

TEST_F(MaintainTest, AnUnacknowledgedFinGoesOutAgain) {
  auto c = join(100ms);  // rto 340 ms
  ASSERT_EQ(c->rto(), 340ms);
  const time::MonoTime sent = now();
  auto st = finSentOn(4, c, sent);
  advance(681ms);  // past 2 × rto, carrier healthy: not yet
  heardAt(c, now());
  maintain();
  EXPECT_TRUE(st->finSent);
  EXPECT_FALSE(s->sendSet.has(st));
  advance(680ms);  // past 4 × rto
  heardAt(c, now());
  maintain();
  EXPECT_FALSE(st->finSent);
  EXPECT_TRUE(s->sendSet.has(st));
}

TEST_F(MaintainTest, AFinOnAnUnhealthyCarrierGoesOutAgainAfterTwoTimeOuts) {
  auto c = join(100ms);
  const time::MonoTime sent = now();
  auto st = finSentOn(4, c, sent);
  owe(c, sent);
  advance(679ms);
  maintain();
  EXPECT_TRUE(st->finSent) << "within 2 × rto";
  advance(2ms);
  ASSERT_NE(c->state(now(), 100ms), Health::Healthy);
  maintain();
  EXPECT_FALSE(st->finSent);
}

TEST_F(MaintainTest, AFinRepeatWaitsAtLeast200ms) {
  auto c = join(1ms);
  ASSERT_LT(2 * c->rto(), 200ms);
  auto st = finSentOn(4, c, now());
  owe(c, now());
  advance(200ms);
  maintain();
  EXPECT_TRUE(st->finSent);
  advance(1ms);
  maintain();
  EXPECT_FALSE(st->finSent);
}

TEST_F(MaintainTest, AnInteractiveRequestWaitingForItsAnswerTurnsPacingOn) {
  auto c = join(20ms);
  auto st = open(4);
  auto ch = inflight(st, c, now(), 10s, now());
  st->sentBytes = 1000;
  heardAt(c, now());
  maintain();
  EXPECT_TRUE(s->answerWaits);

  st->sentBytes = 40000;  // past 32 KiB: no longer interactive
  maintain();
  EXPECT_FALSE(s->answerWaits);

  st->sentBytes = 1000;
  st->bulk.store(true);
  maintain();
  EXPECT_FALSE(s->answerWaits);
  st->bulk.store(false);

  st->unackedB = 0;  // everything selectively acknowledged
  maintain();
  EXPECT_FALSE(s->answerWaits);
  (void)ch;
}

TEST_F(MaintainTest, AStreamIsMovedOffAStalledHome) {
  auto home = join(20ms);
  auto other = join(20ms);
  auto st = open(4);
  {
    std::lock_guard lock(s->mu);
    s->setPinned(st, home);
  }
  const time::MonoTime wrote = now();
  auto ch = inflight(st, home, wrote, 10s, wrote);
  owe(home, wrote, home->inflight);
  advance(2s);
  heardAt(other, now());
  ASSERT_EQ(home->state(now(), 100ms), Health::Stalled);
  maintain();
  EXPECT_EQ(st->pinned, other);
  EXPECT_EQ(st->gen, 2u);
  EXPECT_FALSE(ch->inflight);
  EXPECT_TRUE(s->sendSet.has(st)) << "its chunk waits to be sent again";
  EXPECT_EQ(framesOf(other, frameType::fResume).size(), 1u);
}

}  // namespace
}  // namespace korvel::core::draxo2
