#include <gtest/gtest.h>

#include "platform/toolkit/ui/services/window_lifecycle.h"

namespace korvel::toolkit::ui {
namespace {

using S = AppLifecycleState;

struct ConditionCase {
  const char* name;
  WindowCondition condition;
  AppLifecycleState expected;
};

class LifecycleMappingTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(LifecycleMappingTest, MapsTheWindowCondition) {
  EXPECT_EQ(lifecycleStateFor(GetParam().condition), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, LifecycleMappingTest,
    ::testing::Values(
        ConditionCase{"shownAndActive", {}, S::resumed},
        ConditionCase{"anotherWindowInFront", {.active = false}, S::inactive},
        ConditionCase{"minimised", {.minimized = true, .exposed = false, .active = false}, S::hidden},
        ConditionCase{"minimisedStillReportedExposed", {.minimized = true}, S::hidden},
        ConditionCase{"hiddenToTheTray", {.visible = false, .exposed = false, .active = false}, S::hidden},
        ConditionCase{"shownButNotExposed", {.exposed = false, .active = false}, S::hidden},
        ConditionCase{"closed", {.closed = true}, S::detached},
        ConditionCase{"closedWhileMinimised", {.closed = true, .minimized = true}, S::detached}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepsCase {
  AppLifecycleState from;
  AppLifecycleState to;
  std::vector<AppLifecycleState> steps;
};

class LifecycleStepsTest : public ::testing::TestWithParam<StepsCase> {};

TEST_P(LifecycleStepsTest, PassesEveryStateOnTheWay) {
  EXPECT_EQ(lifecycleSteps(GetParam().from, GetParam().to), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Transitions, LifecycleStepsTest,
                         ::testing::Values(StepsCase{S::resumed, S::resumed, {}},
                                           StepsCase{S::resumed, S::inactive, {S::inactive}},
                                           // Minimising from the foreground.
                                           StepsCase{S::resumed, S::hidden, {S::inactive, S::hidden}},
                                           // Restoring a minimised window.
                                           StepsCase{S::hidden, S::resumed, {S::inactive, S::resumed}},
                                           // Closing from the foreground: paused comes before the end.
                                           StepsCase{S::resumed, S::detached, {S::inactive, S::hidden, S::paused, S::detached}},
                                           StepsCase{S::inactive, S::detached, {S::hidden, S::paused, S::detached}}));

}  // namespace
}  // namespace korvel::toolkit::ui
