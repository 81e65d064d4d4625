/*
 * Checks the ledger at its edges: exact fit, refusal counting, closing and excess release. Each
 * test builds its own budget, so no counts carry over.
 */
#include "native/draxo/budget/adapter_budget.h"

#include "lib/log/capture.h"

#include <gtest/gtest.h>

namespace korvel::core::budget {
namespace {

TEST(AdapterBudgetTest, AmountAboveTheLimitIsRefusedAndCountedUnderItsReason) {
  AdapterBudget budget(100);
  EXPECT_FALSE(budget.tryReason(101, 3));
  const auto stats = budget.denialStats();
  EXPECT_EQ(stats[3].Capacity, 1u);
  // The other seven reasons must stay untouched, which shows that a refusal is counted once and in
  // one place.
  for (std::size_t r = 0; r < kBudgetReasonCount; ++r) {
    if (r != 3) {
      EXPECT_EQ(stats[r], BudgetDenials{}) << "reason " << r;
    }
  }
  EXPECT_EQ(budget.used(), 0u);
}

TEST(AdapterBudgetTest, ExactlyTheRemainingRoomFitsOneByteMoreDoesNot) {
  AdapterBudget budget(268435456);
  ASSERT_TRUE(budget.tryReason(8388608, kBudgetUnspecified));
  // After 8388608 bytes, 260046848 remain; this asks for 260046849 and must leave the ledger
  // unchanged, or the exact fit on the next line would fail.
  EXPECT_FALSE(budget.tryReason(268435456 - 8388608 + 1, kBudgetUnspecified));
  EXPECT_TRUE(budget.tryReason(268435456 - 8388608, kBudgetUnspecified));
  EXPECT_EQ(budget.used(), 268435456u);
  EXPECT_FALSE(budget.tryReason(1, kBudgetUnspecified));
  // The two refusals are the oversized request and the single byte asked of a full ledger.
  EXPECT_EQ(budget.denialStats()[0].Capacity, 2u);
}

TEST(AdapterBudgetTest, ReasonsOfEightOrMoreCountUnderZero) {
  // With a limit of 0 even one byte is refused, so both calls reach the counting.
  AdapterBudget budget(0);
  EXPECT_FALSE(budget.tryReason(1, 8));
  EXPECT_FALSE(budget.tryReason(1, 1000));
  EXPECT_EQ(budget.denialStats()[0].Capacity, 2u);
}

TEST(AdapterBudgetTest, ClosedBudgetRefusesWhatWouldFitButTakesReleases) {
  AdapterBudget budget(100);
  ASSERT_TRUE(budget.tryReason(40, 0));
  budget.close();
  budget.close();
  // 60 bytes are still free, so only the close can explain this refusal.
  EXPECT_FALSE(budget.tryReason(10, 2));
  const auto stats = budget.denialStats();
  EXPECT_EQ(stats[2].Closed, 1u);
  EXPECT_EQ(stats[2].Capacity, 0u);
  budget.release(40);
  EXPECT_EQ(budget.used(), 0u);
}

TEST(AdapterBudgetTest, ReleasingMoreThanReservedIsLoggedNotFatal) {
  log::ScopedLogCapture capture;
  AdapterBudget budget(100);
  ASSERT_TRUE(budget.tryReason(30, 0));
  // 50 against 30 reserved takes the error path, which zeroes the ledger.
  budget.release(50);
  EXPECT_EQ(budget.used(), 0u);
  EXPECT_TRUE(capture.containsFragment("DRAXO adapter budget double release"));
  // The ledger stays usable.
  EXPECT_TRUE(budget.tryReason(100, 0));
}

}  // namespace
}  // namespace korvel::core::budget
