#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct RankingTest : ::testing::Test, MaintBench {
  rankingRef publish() {
    std::lock_guard lock(s->mu);
    s->publishRanking(now());
    return s->ranking.load();
  }
  static std::vector<std::uint32_t> ids(const rankingRef& r) {
    std::vector<std::uint32_t> out;
    for (const auto& c : r->cars) out.push_back(c->id);
    return out;
  }
};

TEST_F(RankingTest, FitCarriersBestScoreFirst) {
  auto slow = join(80ms);
  auto fast = join(20ms);
  auto mid = join(40ms);
  auto gone = join(10ms);
  gone->dead = true;
  auto leaving = join(10ms);
  leaving->draining = true;
  auto held = join(10ms, true);
  auto active = join(30ms, true);
  active->active = true;
  advance(1s);
  for (const auto& c : s->carriers) heardAt(c, now());

  const rankingRef r = publish();
  EXPECT_EQ(ids(r), (std::vector<std::uint32_t>{fast->id, active->id, mid->id, slow->id}));
  EXPECT_EQ(r->scores, (std::vector<time::Duration>{20ms, 30ms, 40ms, 80ms}));
  ASSERT_EQ(r->risky.size(), 4u);
  (void)held;
}

TEST_F(RankingTest, AStalledCarrierIsLeftOutAndASuspectOneRanksLater) {
  auto stalled = join(20ms);
  auto suspect = join(20ms);
  auto healthy = join(60ms);
  advance(10s);
  heardAt(healthy, now());
  // rto of a 20 ms path: 40 + 25 + 15 = 80 ms; stalled past max(3 × rto, 250 ms).
  owe(stalled, now() - 300ms);
  owe(suspect, now() - 200ms);  // beyond probe 100 ms + rto 80 ms
  ASSERT_EQ(stalled->state(now(), 100ms), Health::Stalled);
  ASSERT_EQ(suspect->state(now(), 100ms), Health::Suspect);
  const rankingRef r = publish();
  EXPECT_EQ(ids(r), (std::vector<std::uint32_t>{healthy->id, suspect->id}));
  EXPECT_GE(r->scores[1], 200ms) << "a suspect carrier pays 200 ms";
}

TEST_F(RankingTest, WithEveryCarrierStalledTheLiveOnesStayListedForDatagrams) {
  auto a = join(20ms);
  auto b = join(20ms);
  auto held = join(20ms, true);
  advance(10s);
  owe(a, now() - 2s);
  owe(b, now() - 3s);
  const rankingRef r = publish();
  EXPECT_EQ(ids(r), (std::vector<std::uint32_t>{a->id, b->id}));
  EXPECT_EQ(r->scores, (std::vector<time::Duration>{1h, 1h}));
  (void)held;
}

TEST_F(RankingTest, APublishedRankingIsNeverChangedByTheNext) {
  auto a = join(20ms);
  auto b = join(40ms);
  const rankingRef first = publish();
  a->dead = true;
  const rankingRef second = publish();
  EXPECT_EQ(ids(first), (std::vector<std::uint32_t>{a->id, b->id}));
  EXPECT_EQ(ids(second), (std::vector<std::uint32_t>{b->id}));
}

TEST_F(RankingTest, RiskyMarksACarrierWorthACopy) {
  auto quiet = join(20ms);
  auto late = join(20ms);
  advance(10s);
  heardAt(quiet, now());
  // Owes, and nothing heard for longer than srtt + 2 × rttvar + 5 ms (20 + 20 + 5).
  owe(late, now() - 60ms);
  const rankingRef r = publish();
  ASSERT_EQ(ids(r), (std::vector<std::uint32_t>{quiet->id, late->id}));
  EXPECT_EQ(r->risky, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace korvel::core::draxo2
