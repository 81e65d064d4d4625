#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct EvictTest : ::testing::Test, MaintBench {
  EvictTest() { advance(3h); }

  evictChoice evict() {
    std::lock_guard lock(s->mu);
    return s->evictLocked(now());
  }
  streamRef openIdle(std::uint32_t id, time::Duration idle, bool appClosed = false, bool eof = false) {
    auto st = open(id);
    st->activity.store(s->nanosAt(now() - idle));
    std::lock_guard lock(st->mu);
    st->appClosed = appClosed;
    st->eof = eof;
    return st;
  }
  assocRef assocIdle(std::uint32_t id, time::Duration idle, bool opening = false) {
    auto a = newAssoc(s, id, draxo::Endpoint{.Host = "10.0.0.1", .Port = 53});
    a->lastActivity.store(s->nanosAt(now() - idle));
    {
      std::lock_guard lock(a->mu);
      a->opening = opening;
    }
    std::unique_lock lock(s->amu);
    s->assocs[id] = a;
    return a;
  }
  std::uint64_t evictedBy(std::size_t reason) { return sessionStats::get(s->stats.evictedBy[reason]); }
};

TEST_F(EvictTest, AFinishedStreamGoesBeforeAnAssociationIdleForAnHour) {
  auto done = openIdle(4, 0s, true, true);
  auto a = assocIdle(5, 1h);
  const evictChoice v = evict();
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.id, 4u);
  EXPECT_TRUE(done->resetSent);
  EXPECT_TRUE(done->removed);
  EXPECT_EQ(s->streams.count(4), 0u);
  EXPECT_EQ(s->tombs.count(4), 0u);
  EXPECT_EQ(s->assocs.count(5), 1u);
  EXPECT_EQ(sessionStats::get(s->stats.evicted), 1u);
  EXPECT_EQ(evictedBy(evictDone), 1u);
  ASSERT_TRUE(v.finish);
  v.finish();
  std::lock_guard lock(done->mu);
  EXPECT_EQ(draxo::codeOf(done->err).value_or(draxo::Code(99)), draxo::IdleTimeout);
}

TEST_F(EvictTest, AClosedStreamWhoseFinIsUnacknowledgedIsNotYetFinished) {
  auto closing = openIdle(4, 5s, true, true);
  closing->finQueued = true;
  EXPECT_FALSE(evict().ok) << "half-closed until its FIN is acknowledged: it needs 10 s idle";
  closing->finAcked = true;
  const evictChoice v = evict();
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(evictedBy(evictDone), 1u);
}

TEST_F(EvictTest, AnIdleAssociationGoesBeforeAnOpenIdleStream) {
  auto openSt = openIdle(4, 11min);
  auto a = assocIdle(5, 11s);
  const evictChoice v = evict();
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.id, 5u);
  EXPECT_TRUE(a->removed);
  EXPECT_EQ(s->assocs.count(5), 0u);
  EXPECT_EQ(s->streams.count(4), 1u);
  EXPECT_EQ(evictedBy(evictUDPIdle), 1u);
  v.finish();
  std::lock_guard lock(a->mu);
  EXPECT_EQ(draxo::codeOf(a->err).value_or(draxo::Code(99)), draxo::IdleTimeout);
}

TEST_F(EvictTest, TheMostFinishedThenTheLongestIdleStreamIsChosen) {
  auto half20 = openIdle(4, 20s, false, true);
  auto half30 = openIdle(6, 30s, true, false);
  auto open11 = openIdle(8, 11min);
  auto openingSt = openIdle(10, 5h, true, true);
  {
    std::lock_guard lock(openingSt->mu);
    openingSt->opening = true;
  }
  assocIdle(11, 2h, true);  // still opening: never a victim

  std::vector<std::uint32_t> order;
  for (int i = 0; i < 4; ++i) {
    const evictChoice v = evict();
    if (!v.ok) break;
    order.push_back(v.id);
  }
  EXPECT_EQ(order, (std::vector<std::uint32_t>{6, 4, 8}));
  EXPECT_EQ(evictedBy(evictHalfClosed), 2u);
  EXPECT_EQ(evictedBy(evictOpenIdle), 1u);
  (void)half20;
  (void)half30;
  (void)open11;
}

struct NoVictimCase {
  std::string name;
  time::Duration streamIdle;
  bool halfClosed;
  time::Duration assocIdleFor;
};

TEST_F(EvictTest, NothingIdleEnoughMeansNoVictim) {
  const NoVictimCase cases[] = {
      {"open stream idle 5 min, association 9 s", 5min, false, 9s},
      {"half-closed stream idle 9 s", 9s, true, 1s},
  };
  std::uint32_t id = 20;
  for (const auto& tc : cases) {
    openIdle(id, tc.streamIdle, false, tc.halfClosed);
    assocIdle(id + 1, tc.assocIdleFor);
    id += 2;
    const evictChoice v = evict();
    EXPECT_FALSE(v.ok) << tc.name;
    EXPECT_FALSE(v.finish) << tc.name;
    EXPECT_EQ(v.id, 0u) << tc.name;
  }
  EXPECT_EQ(sessionStats::get(s->stats.evicted), 0u);
}

}  // namespace
}  // namespace korvel::core::draxo2
