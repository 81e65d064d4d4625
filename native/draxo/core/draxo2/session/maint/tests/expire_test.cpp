#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct ExpireTest : ::testing::Test, MaintBench {
  ExpireTest() { advance(1min); }
  void expire(const streamRef& st) {
    std::lock_guard lock(s->mu);
    s->expire(st, now());
  }
  static bool queuedAgain(const streamRef& st, const chunkRef& ch) {
    return std::find(st->rtxq.begin(), st->rtxq.end(), ch) != st->rtxq.end();
  }
};

TEST_F(ExpireTest, ASlowButAnsweringCarrierGetsTimeUntilFourTimeOuts) {
  auto c = join(80ms);  // rto 275 ms
  ASSERT_EQ(c->rto(), 275ms);
  c->cwnd = 200000;
  auto st = open(4);
  const time::MonoTime wrote = now();
  auto ch = inflight(st, c, wrote, 275ms, wrote);

  time::MonoTime pushedUntil{};
  while (ch->inflight && now() - wrote < 2s) {
    heardAt(c, now());  // the carrier keeps answering
    expire(st);
    if (ch->inflight && now() - wrote >= 275ms && pushedUntil == time::MonoTime{}) {
      pushedUntil = ch->deadline;
      EXPECT_EQ(pushedUntil, now() + c->rto() / 2) << "the deadline moves half an rto at a time";
    }
    if (ch->inflight) advance(25ms);
  }
  EXPECT_NE(pushedUntil, time::MonoTime{});
  // Timed out at the first pushed deadline after 4 × rto (1.1 s) since the write.
  EXPECT_GE(now() - wrote, 1100ms);
  EXPECT_LE(now() - wrote, 1100ms + c->rto() / 2 + 25ms);
  EXPECT_FALSE(ch->inflight);
  EXPECT_TRUE(queuedAgain(st, ch));
  EXPECT_EQ(c->timeouts, 1u);
  EXPECT_EQ(c->inflight, 0);
  EXPECT_EQ(c->cwnd, 150000) << "the time-out cuts the window by a quarter";
}

TEST_F(ExpireTest, TheLiveHomeWaitsAtLeast500msSinceTheWrite) {
  auto c = join(10ms);
  ASSERT_LT(4 * c->rto(), 500ms);
  auto st = open(4);
  {
    std::lock_guard lock(s->mu);
    s->setPinned(st, c);
  }
  const time::MonoTime wrote = now();
  auto ch = inflight(st, c, wrote, 60ms, wrote);
  advance(300ms);
  heardAt(c, now());
  expire(st);
  EXPECT_TRUE(ch->inflight) << "written 300 ms ago with rto 60 ms: not yet";
  advance(200ms);
  heardAt(c, now());
  expire(st);
  EXPECT_FALSE(ch->inflight);
  EXPECT_TRUE(queuedAgain(st, ch));
  EXPECT_EQ(st->stats.lost, 1u);
  EXPECT_EQ(c->timeouts, 0u) << "no time-out is counted on the home";
  EXPECT_EQ(c->inflight, 0);
}

TEST_F(ExpireTest, AnUnwrittenChunkWaitsForAWorkingWriter) {
  auto c = join(20ms);
  auto st = open(4);
  auto ch = inflight(st, c, now(), 200ms);
  advance(2s);
  heardAt(c, now());
  c->oweSince = now();
  expire(st);
  EXPECT_TRUE(ch->inflight) << "the writer has not got to it on a healthy carrier";

  advance(2s);  // owes and silent for 2 s: stalled
  ASSERT_EQ(c->state(now(), 100ms), Health::Stalled);
  expire(st);
  EXPECT_FALSE(ch->inflight);
  EXPECT_TRUE(queuedAgain(st, ch));
  EXPECT_EQ(c->timeouts, 1u);
}

TEST_F(ExpireTest, AnInteractiveChunkLeavesARiskyPathEarlyWithoutATimeOut) {
  auto risky = join(20ms);  // srtt 20 ms, rttvar 10 ms
  auto st = open(4);
  auto bulk = open(6);
  bulk->bulk.store(true);
  const time::MonoTime wrote = now();
  auto ch = inflight(st, risky, wrote, 500ms, wrote);
  auto bulkCh = inflight(bulk, risky, wrote, 500ms, wrote);
  owe(risky, wrote - 100ms, risky->inflight);
  advance(41ms);  // past srtt + 2 × rttvar since the write, deadline far away
  ASSERT_TRUE(risky->risky(now(), 100ms));
  expire(st);
  expire(bulk);
  EXPECT_FALSE(ch->inflight);
  EXPECT_TRUE(queuedAgain(st, ch));
  EXPECT_TRUE(bulkCh->inflight) << "bulk data waits for its time-out";
  EXPECT_EQ(risky->timeouts, 0u);
  EXPECT_EQ(risky->inflight, 1000);
}

TEST_F(ExpireTest, AChunkOnADeadHomeTimesOut) {
  auto c = join(20ms);
  auto st = open(4);
  {
    std::lock_guard lock(s->mu);
    s->setPinned(st, c);
  }
  auto ch = inflight(st, c, now(), 200ms, now());
  c->dead = true;
  advance(199ms);
  expire(st);
  EXPECT_TRUE(ch->inflight) << "before its deadline";
  advance(1ms);
  expire(st);
  EXPECT_FALSE(ch->inflight);
  EXPECT_EQ(c->timeouts, 1u);
}

}  // namespace
}  // namespace korvel::core::draxo2
