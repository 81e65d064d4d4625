// The allowance for duplicate copies, the budget signal and the hand-off queues.
#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"

namespace korvel::core::draxo2::testing {
namespace {

class SessionBudgetTest : public SessionFixture {
 protected:
  void traffic(std::uint64_t out, std::uint64_t in) {
    sessionStats::add(session->stats.bytesOut, out);
    sessionStats::add(session->stats.bytesIn, in);
  }
};

TEST_F(SessionBudgetTest, DuplicatesGetAtMost16384BytesASecond) {
  start(0);
  traffic(5'000'000, 5'000'000);
  EXPECT_TRUE(session->dupAllowed(16384));
  EXPECT_FALSE(session->dupAllowed(1));
  advance(1001ms);
  // A fresh window: one request too large is refused and still fills the window.
  EXPECT_FALSE(session->dupAllowed(16385));
  EXPECT_FALSE(session->dupAllowed(1));
  advance(1001ms);
  EXPECT_TRUE(session->dupAllowed(1));
}

TEST_F(SessionBudgetTest, DuplicatesStayWithinTheirShareOfAllTraffic) {
  struct Case {
    const char* name;
    std::uint64_t total;     // bytes out + in
    std::uint64_t dup;       // duplicate bytes so far
    std::uint64_t recovery;  // recovery copy bytes so far
    std::int64_t n;
    bool allowed;
  };
  const Case cases[] = {
      // total / 50 + 8192: 8192 with no traffic.
      {"the burst of a quiet session", 0, 0, 0, 8192, true},
      {"one byte past that burst", 0, 0, 0, 8193, false},
      {"a fiftieth of the traffic", 1'000'000, 20'000, 0, 8192, true},
      {"past a fiftieth", 1'000'000, 20'000, 0, 8193, false},
      // (dup + recovery + n) against total / 33 + 65536.
      {"recovery copies share the extra budget", 1'000'000, 0, 94'000, 1000, true},
      {"and fill it", 1'000'000, 0, 95'000, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    start(0);
    traffic(c.total, 0);
    sessionStats::add(session->stats.dupBytes, c.dup);
    sessionStats::add(session->stats.recoveryBytes, c.recovery);
    EXPECT_EQ(session->dupAllowed(c.n), c.allowed);
  }
}

TEST_F(SessionBudgetTest, ARefusalByTheShareDoesNotCountInTheWindow) {
  start(0);
  EXPECT_FALSE(session->dupAllowed(8193));
  EXPECT_TRUE(session->dupAllowed(8192));
  EXPECT_EQ(session->dupWinBytes.load(), 8192);
}

TEST_F(SessionBudgetTest, BudgetFreedWakesEveryoneHoldingTheSignal) {
  start(0);
  const signalMark a = session->budgetChan();
  const signalMark b = session->budgetChan();
  EXPECT_EQ(a.seen, b.seen);
  session->budgetFreed();
  EXPECT_NE(a.signal.generation(), a.seen);
  EXPECT_NE(session->budgetChan().seen, a.seen);
}

TEST_F(SessionBudgetTest, HandOffsJoinTheSetsAtTheNextRoundButRemovedStreamsDoNot) {
  start(1);
  auto live = addStream(1);
  auto gone = addStream(3);
  locked([&] { session->removeStream(gone, 0, false); });
  session->queueAck(live);
  session->queueAck(gone);
  session->queueSend(gone);
  locked([&] {
    // Not before the pump's round.
    EXPECT_FALSE(session->ackSet.has(live));
    session->drainQueues();
    EXPECT_TRUE(session->ackSet.has(live));
    EXPECT_TRUE(live->ackPending);
    EXPECT_FALSE(session->ackSet.has(gone));
    EXPECT_FALSE(session->sendSet.has(gone));
    EXPECT_TRUE(session->sQ.empty() && session->aQ.empty());
  });
}

TEST_F(SessionBudgetTest, ManyHandOffsBetweenRoundsCoalesce) {
  start(1);
  auto st = addStream(1);
  idle();
  auto rounds = [&](int handOffs) {
    const auto before = session->pumps.load();
    for (int i = 0; i < handOffs; ++i) session->queueAck(st);
    idle();
    return session->pumps.load() - before;
  };
  const auto one = rounds(1);
  EXPECT_GE(one, 1u);
  // The first post wakes the waiting pump and the others coalesce into one pending post.
  EXPECT_LE(rounds(50), one + 1);
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
