#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/gestures/recognizers/drag.h"
#include "platform/toolkit/ui/gestures/recognizers/long_press.h"
#include "platform/toolkit/ui/gestures/recognizers/tap.h"
#include "platform/toolkit/ui/gestures/tests/gesture_fixture.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// A tap and a vertical drag on one view (the sheet's island): the arena must pick one.
class TapVersusDragTest : public testing::GestureTest {
 protected:
  TapVersusDragTest() {
    tap.onTapDown = [this](const TapDownDetails&) { log.push_back("tapDown"); };
    tap.onTapUp = [this](const TapUpDetails&) { log.push_back("tapUp"); };
    tap.onTap = [this] { log.push_back("tap"); };
    tap.onTapCancel = [this] { log.push_back("tapCancel"); };
    drag.onDown = [this](const DragDownDetails&) { log.push_back("dragDown"); };
    drag.onStart = [this](const DragStartDetails& d) {
      log.push_back("dragStart");
      startedAt = d.globalPosition;
    };
    drag.onUpdate = [this](const DragUpdateDetails& d) {
      log.push_back("dragUpdate");
      moved += *d.primaryDelta;
      EXPECT_EQ(d.delta.dx, 0.0);
    };
    drag.onEnd = [this](const DragEndDetails& d) {
      log.push_back("dragEnd");
      endVelocity = d.primaryVelocity;
    };
    drag.onCancel = [this] { log.push_back("dragCancel"); };
    target->recognizers = {&tap, &drag};
  }

  TapGestureRecognizer tap{dispatcher};
  VerticalDragGestureRecognizer drag{dispatcher};
  Offset startedAt;
  double moved = 0;
  std::optional<double> endVelocity;
};

TEST_F(TapVersusDragTest, APressWithoutMovementIsATap) {
  down({100, 100});
  wait(50ms);
  up();
  EXPECT_EQ(log, (Strings{"dragDown", "dragCancel", "tapDown", "tapUp", "tap"}));
  EXPECT_FALSE(dispatcher.arena().hasArena(1));
}

TEST_F(TapVersusDragTest, MovementWithinTheSlopIsStillATap) {
  down({100, 100});
  moveBy({5, 17}, 4, 10ms);  // 17.7 px from the start: inside 18
  up();
  EXPECT_EQ(log, (Strings{"dragDown", "dragCancel", "tapDown", "tapUp", "tap"}));
}

TEST_F(TapVersusDragTest, MovementPastTheSlopIsADragAndCancelsAShownPress) {
  down({100, 100});
  wait(150ms);  // the press has shown (kPressTimeout)
  moveBy({0, 40}, 4, 10ms);
  up();
  EXPECT_EQ(log, (Strings{"dragDown", "tapDown", "tapCancel", "dragStart", "dragUpdate", "dragUpdate", "dragEnd"}));
  // Started where the slop was passed (20 px down); the slop's movement is not replayed.
  EXPECT_EQ(startedAt, Offset(100, 120));
  EXPECT_DOUBLE_EQ(moved, 20.0);
}

TEST_F(TapVersusDragTest, DragStartBehaviorDownReplaysTheSlop) {
  drag.dragStartBehavior = DragStartBehavior::down;
  down({100, 100});
  moveBy({0, -40}, 4, 10ms);
  up();
  EXPECT_EQ(startedAt, Offset(100, 100));
  EXPECT_DOUBLE_EQ(moved, -40.0);
  EXPECT_EQ(log.front(), "dragDown");
  EXPECT_EQ(log.back(), "dragEnd");
}

TEST_F(TapVersusDragTest, SidewaysMovementEndsTheTapAndTheDragWinsWithoutVerticalMovement) {
  down({100, 100});
  moveBy({40, 0}, 4, 10ms);  // the tap gives up at 20 px; the drag is the last one left
  up();
  EXPECT_EQ(log, (Strings{"dragDown", "dragStart", "dragUpdate", "dragUpdate", "dragEnd"}));
  EXPECT_EQ(moved, 0.0);
  EXPECT_EQ(endVelocity, 0.0);
}

TEST_F(TapVersusDragTest, ACancelledPointerEndsBothGestures) {
  down({100, 100});
  wait(150ms);
  cancel();
  EXPECT_EQ(log, (Strings{"dragDown", "tapDown", "tapCancel", "dragCancel"}));
  EXPECT_FALSE(dispatcher.arena().hasArena(1));

  log.clear();
  down({100, 100});
  moveBy({0, 60}, 3, 10ms);
  cancel();  // a drag lost mid-way ends without a fling
  EXPECT_EQ(log.back(), "dragEnd");
  EXPECT_EQ(endVelocity, 0.0);
}

TEST_F(TapVersusDragTest, ASecondGestureWorksAfterTheFirst) {
  down({100, 100});
  up();
  down({100, 100});
  moveBy({0, 30}, 3, 10ms);
  up();
  EXPECT_EQ(std::count(log.begin(), log.end(), "tap"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "dragStart"), 1);
}

struct FlingCase {
  const char* name;
  Offset total;
  int steps;
  double expectedVelocity;  // primary velocity at the end; 0 for no fling
};

TEST_F(TapVersusDragTest, FlingVelocityIsMeasuredThresholdedAndCapped) {
  const FlingCase cases[] = {
      // 1000 px/s downwards: 80 px in 80 ms.
      {"fling down", {0, 80}, 10, 1000.0},
      {"fling up", {0, -80}, 10, -1000.0},
      // 40 px/s is under the 50 px/s threshold.
      {"too slow", {0, 40}, 125, 0.0},
      // 20 000 px/s is capped at 8000.
      {"capped", {0, 1600}, 10, 8000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    endVelocity.reset();
    down({100, 500});
    moveBy(c.total, c.steps, 8ms);
    up();
    ASSERT_TRUE(endVelocity.has_value());
    EXPECT_NEAR(*endVelocity, c.expectedVelocity, 1.0);
  }
}

TEST_F(TapVersusDragTest, ALiftAfterAPauseIsNoFling) {
  down({100, 500});
  moveBy({0, 80}, 10, 8ms);
  wait(60ms);  // held still before lifting
  up();
  EXPECT_EQ(endVelocity, 0.0);
}

class LongPressTest : public testing::GestureTest {
 protected:
  LongPressTest() {
    tap.onTapDown = [this](const TapDownDetails&) { log.push_back("tapDown"); };
    tap.onTap = [this] { log.push_back("tap"); };
    tap.onTapCancel = [this] { log.push_back("tapCancel"); };
    press.onLongPressStart = [this](const LongPressStartDetails&) { log.push_back("longPressStart"); };
    press.onLongPress = [this] { log.push_back("longPress"); };
    press.onLongPressMoveUpdate = [this](const LongPressMoveUpdateDetails&) { log.push_back("longPressMove"); };
    press.onLongPressEnd = [this](const LongPressEndDetails&) { log.push_back("longPressEnd"); };
    press.onLongPressUp = [this] { log.push_back("longPressUp"); };
    press.onLongPressCancel = [this] { log.push_back("longPressCancel"); };
    target->recognizers = {&tap, &press};
  }

  TapGestureRecognizer tap{dispatcher};
  LongPressGestureRecognizer press{dispatcher};
};

TEST_F(LongPressTest, FiresAtFiveHundredMillisecondsAndWinsOverTheTap) {
  down({50, 50});
  wait(499ms);
  EXPECT_EQ(log, (Strings{"tapDown"}));
  wait(1ms);
  EXPECT_EQ(log, (Strings{"tapDown", "tapCancel", "longPressStart", "longPress"}));
  moveBy({100, 0}, 2, 10ms);  // free to move once accepted
  up();
  EXPECT_EQ(log, (Strings{"tapDown", "tapCancel", "longPressStart", "longPress", "longPressMove", "longPressMove",
                          "longPressEnd", "longPressUp"}));
}

TEST_F(LongPressTest, AnEarlyLiftIsATap) {
  down({50, 50});
  wait(300ms);
  up();
  wait(1s);  // the dropped deadline never fires
  EXPECT_EQ(log, (Strings{"tapDown", "longPressCancel", "tap"}));
}

TEST_F(LongPressTest, MovingAwayBeforeTheDeadlineGivesBothUp) {
  down({50, 50});
  moveBy({30, 0}, 3, 10ms);
  wait(1s);
  up();
  // No press was shown yet (under 100 ms), so the tap has nothing to cancel.
  EXPECT_EQ(log, (Strings{"longPressCancel"}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
