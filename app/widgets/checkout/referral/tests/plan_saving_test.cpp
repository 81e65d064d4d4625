// What a longer term saves per month, and which term is the best value.

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "app/widgets/checkout/referral/plan_saving.h"

namespace korvel::app {
namespace {

TEST(PlanSavingTest, SavingsAgainstTheMonthlyBase) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> base;
    int months;
    std::optional<double> total;
    std::optional<PlanSaving> saving;
  } cases[] = {
      {10.0, 12, 90.0, PlanSaving{7.5, 25}},
      {10.0, 12, 96.0, PlanSaving{8.0, 19}},  // floored in double precision: not 20
      {10.0, 12, 120.0, std::nullopt},        // no cheaper than monthly
      {10.0, 12, 130.0, std::nullopt},
      {10.0, 1, 5.0, std::nullopt},           // a month never saves
      {10.0, 12, 119.5, std::nullopt},        // under one percent floors to 0
      {std::nullopt, 12, 90.0, std::nullopt},
      {10.0, 12, std::nullopt, std::nullopt},
      {0.0, 12, 90.0, std::nullopt},
      {10.0, 12, -1.0, std::nullopt},
      {inf, 12, 90.0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planSaving(c.base, c.months, c.total), c.saving) << c.months << " months at " << c.total.value_or(-1);
  }
}

TEST(PlanSavingTest, BestTermIsTheLowestPerMonthAndTheLongerOnATie) {
  const PlanValueEntry month{10.0, 1, 10.0};
  const PlanValueEntry six{10.0, 6, 48.0};
  const PlanValueEntry twelve{10.0, 12, 96.0};
  const PlanValueEntry sixCheaper{10.0, 6, 47.94};
  struct Case {
    std::vector<PlanValueEntry> entries;
    std::optional<std::size_t> best;
  } cases[] = {
      {{month, six, twelve}, 2},
      {{month, twelve, six}, 1},  // equal per month: the longer term in either order
      {{month, sixCheaper, twelve}, 1},
      {{twelve, sixCheaper}, 1},
      {{month}, std::nullopt},
      {{}, std::nullopt},
      {{month, {10.0, 3, 30.0}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bestSavingTerm(c.entries), c.best) << c.entries.size();
}

}  // namespace
}  // namespace korvel::app
