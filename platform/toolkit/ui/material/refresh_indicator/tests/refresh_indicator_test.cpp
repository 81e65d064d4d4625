// Pull-to-refresh on virtual time: drags and wheel turns past the top of a list, how far
// they must go, what a refresh in flight shuts out, and the disc coming and going.

#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/tests/scroll_test_rows.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;
using scroll_test::key;
using scroll_test::rows;

constexpr double kTrigger = 80;

class RefreshIndicatorTest : public ::testing::Test {
 protected:
  // A list of `count` rows of 50 px in the 720 px view, its refreshes answered by `pending`.
  void showList(int count = 50) {
    tester.pumpWidget(RefreshIndicator::create({.onRefresh =
                                                    [this] {
                                                      ++calls;
                                                      pending.emplace_back();
                                                      return pending.back().future();
                                                    },
                                                .triggerDistance = kTrigger,
                                                .child = ListView::create({.controller = controller,
                                                                           .children = rows(count, 50)})}));
  }
  bool discShows() { return !tester.elements(find::byKey(key(RefreshIndicator::kIndicatorKey))).empty(); }
  // The ring's value (none while it spins); nothing when no ring shows.
  std::optional<std::optional<double>> ring() {
    const auto found = tester.elements(find::byType<CircularProgressIndicator>());
    if (found.empty()) return std::nullopt;
    return static_cast<const CircularProgressIndicator&>(*found.front()->widget()).props.value;
  }
  bool spinning() {
    const auto r = ring();
    return r && !r->has_value();
  }
  // A finger drag of `distance` down from the middle of the list, let go without a fling.
  void pullDown(double distance) {
    tester.dragFrom({200, 300}, {0, distance});
    tester.pump();
  }
  void wheelAt(double dy) {
    tester.scrollAt({200, 300}, {0, dy});
    tester.pump();
  }

  WidgetTester tester;
  std::shared_ptr<ScrollController> controller = std::make_shared<ScrollController>();
  int calls = 0;
  std::vector<async::Completer<void>> pending;
};

struct PullCase {
  const char* name;
  int rows;
  // The drag recognizer is alone on the rows: it wins at the down and sees all of it.
  double distance;
  int refreshes;
};

class RefreshIndicatorPullTest : public RefreshIndicatorTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(RefreshIndicatorPullTest, RefreshesOnlyWhenLetGoPastTheTrigger) {
  const PullCase& c = GetParam();
  showList(c.rows);
  pullDown(c.distance);
  EXPECT_EQ(calls, c.refreshes);
  EXPECT_EQ(controller->offset(), 0) << "the list itself does not move";
  if (c.refreshes == 0) {
    tester.pumpAndSettle();
    EXPECT_FALSE(discShows()) << "a short pull slides back out of sight";
  } else {
    EXPECT_TRUE(spinning());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pulls, RefreshIndicatorPullTest,
    ::testing::Values(PullCase{"long_list_past_trigger", 50, kTrigger + 40, 1},
                      PullCase{"long_list_at_trigger", 50, kTrigger, 1},
                      PullCase{"long_list_short", 50, kTrigger - 10, 0},
                      PullCase{"short_list_past_trigger", 2, kTrigger + 40, 1},
                      PullCase{"short_list_short", 2, 30, 0}),
    [](const ::testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

TEST_F(RefreshIndicatorTest, TheSpinnerStaysUntilTheFutureCompletesThenTheDiscGoes) {
  showList();
  pullDown(200);
  ASSERT_EQ(calls, 1);
  tester.pump(10s);
  EXPECT_TRUE(spinning()) << "still waiting for the refresh";
  EXPECT_TRUE(discShows());

  pending.front().complete();
  tester.pumpAndSettle();
  EXPECT_FALSE(discShows());
  EXPECT_EQ(calls, 1);

  // Done, a new pull refreshes again.
  pullDown(200);
  EXPECT_EQ(calls, 2);
}

TEST_F(RefreshIndicatorTest, PullsWhileRefreshingOrGoingAwayStartNothing) {
  showList();
  pullDown(200);
  ASSERT_EQ(calls, 1);
  pullDown(200);
  tester.pump(1s);
  pullDown(300);
  EXPECT_EQ(calls, 1) << "one refresh at a time";
  EXPECT_TRUE(spinning());

  pending.front().complete();
  tester.pump();
  tester.pump(50ms);  // the disc is shrinking
  ASSERT_TRUE(discShows());
  pullDown(200);
  EXPECT_EQ(calls, 1) << "nor while the disc goes away";
  tester.pumpAndSettle();
  EXPECT_FALSE(discShows());
}

TEST_F(RefreshIndicatorTest, AFailedRefreshEndsTheSpinnerToo) {
  showList();
  pullDown(200);
  pending.front().completeError(std::make_exception_ptr(std::runtime_error("offline")));
  tester.pumpAndSettle();
  EXPECT_FALSE(discShows());
}

TEST_F(RefreshIndicatorTest, TheRingGrowsWithThePullAndMovingBackTakesItBack) {
  showList();
  auto finger = tester.startGesture({200, 300});
  finger.moveBy({0, 20});
  tester.pump();
  ASSERT_TRUE(ring() && ring()->has_value());
  const double small = **ring();
  finger.moveBy({0, 40});
  tester.pump();
  const double larger = **ring();
  EXPECT_GT(larger, small);
  const double discTop = tester.getRect(find::byKey(key(RefreshIndicator::kIndicatorKey))).top;

  finger.moveBy({0, 60});  // past the trigger
  tester.pump();
  EXPECT_GT(tester.getRect(find::byKey(key(RefreshIndicator::kIndicatorKey))).top, discTop) << "the disc comes down";
  finger.moveBy({0, -100});  // back short of it
  tester.pump();
  finger.up();
  tester.pumpAndSettle();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(discShows());
}

TEST_F(RefreshIndicatorTest, ADragThatStartsDownTheListDoesNotPullAtTheTop) {
  showList();
  controller->jumpTo(100);
  tester.pump();
  // Up to the top and 200 px beyond in one drag.
  pullDown(100 + 200);
  EXPECT_EQ(controller->offset(), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(discShows());
}

TEST_F(RefreshIndicatorTest, WheelTurnsUpAtTheTopPullAndRefreshOnceTheyStop) {
  showList();
  wheelAt(-50);
  EXPECT_TRUE(discShows());
  tester.pump(100ms);
  wheelAt(-50);
  tester.pump(100ms);
  EXPECT_EQ(calls, 0) << "still turning";
  tester.pump(RefreshIndicator::kWheelSettle);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(spinning());
  wheelAt(-200);
  tester.pump(1s);
  EXPECT_EQ(calls, 1) << "one refresh at a time";
}

TEST_F(RefreshIndicatorTest, WheelTurnsThatScrollTheListOrFallShortRefreshNothing) {
  showList();
  controller->jumpTo(200);
  tester.pump();
  wheelAt(-120);
  EXPECT_EQ(controller->offset(), 80) << "the list takes the turn";
  EXPECT_FALSE(discShows());

  controller->jumpTo(0);
  tester.pump();
  wheelAt(-60);
  ASSERT_TRUE(discShows());
  tester.pump(RefreshIndicator::kWheelSettle);
  tester.pumpAndSettle();
  EXPECT_EQ(calls, 0) << "short of the trigger";
  EXPECT_FALSE(discShows());
}

}  // namespace
}  // namespace korvel::toolkit::ui
