#include "platform/toolkit/ui/widgets/input/mouse_region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/input/mouse_region_tracker.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {
namespace {

constexpr PointerId kMouse = 7;

class MouseRegionTest : public ::testing::Test {
 protected:
  WidgetPtr region(const std::string& name, MouseCursor cursor) {
    return MouseRegion::create(
        {.onEnter = [this, name](const PointerEvent& e) { log.push_back("enter " + name + at(e)); },
         .onExit = [this, name](const PointerEvent& e) { log.push_back("exit " + name + at(e)); },
         .onHover = [this, name](const PointerEvent& e) { log.push_back("hover " + name + at(e)); },
         .cursor = cursor,
         .child = SizedBox::create({.width = 100, .height = 100})});
  }
  static std::string at(const PointerEvent& e) {
    return " " + std::to_string(int(e.localPosition.dx)) + "," + std::to_string(int(e.localPosition.dy));
  }
  void hover(Offset position, PointerDeviceKind kind = PointerDeviceKind::mouse) {
    tester.sendPointerEvent(PointerEvent::hover(kMouse, position, tester.now(), kind));
  }
  void showRow(WidgetList children) {
    tester.pumpWidget(Align::create({.alignment = Alignment::topLeft,
                                     .child = Row::create({.mainAxisSize = MainAxisSize::min, .children = children})}));
    tester.binding().service<MouseTracker>().setCursorHandler(
        [this](PointerId, MouseCursor c) { cursors.push_back(toString(c)); });
  }

  WidgetTester tester;
  std::vector<std::string> log;
  std::vector<std::string> cursors;
};

TEST_F(MouseRegionTest, HoveringAcrossRegionsEntersAndExitsInTurn) {
  showRow({region("a", MouseCursor::resizeUpDown), region("b", MouseCursor::click)});
  hover({50, 50});
  hover({150, 20});
  hover({300, 20});
  EXPECT_EQ(log, (std::vector<std::string>{"enter a 50,50", "hover a 50,50", "exit a 150,20", "enter b 50,20",
                                           "hover b 50,20", "exit b 200,20"}));
  EXPECT_EQ(cursors, (std::vector<std::string>{"resizeUpDown", "click", "basic"}));
}

TEST_F(MouseRegionTest, ARegionThatMovesUnderAStillMouseIsEnteredAfterTheFrame) {
  auto page = [this](double left) {
    return Align::create(
        {.alignment = Alignment::topLeft,
         .child = Row::create({.mainAxisSize = MainAxisSize::min,
                               .children = {SizedBox::create({.width = left}), region("a", MouseCursor::defer)}})});
  };
  tester.pumpWidget(page(200));
  hover({50, 50});
  EXPECT_TRUE(log.empty());
  tester.pumpWidget(page(0));  // the region slides under the mouse
  EXPECT_EQ(log, (std::vector<std::string>{"enter a 50,50"}));
  tester.pumpWidget(page(200));  // and away again
  EXPECT_EQ(log, (std::vector<std::string>{"enter a 50,50", "exit a -150,50"}));
}

TEST_F(MouseRegionTest, LeavingTheWindowExitsAndTouchNeverHovers) {
  showRow({region("a", MouseCursor::text)});
  hover({10, 10}, PointerDeviceKind::touch);
  EXPECT_TRUE(log.empty());
  hover({10, 10});
  tester.binding().service<MouseTracker>().handleMouseLeave(kMouse, tester.now());
  EXPECT_EQ(log, (std::vector<std::string>{"enter a 10,10", "hover a 10,10", "exit a 10,10"}));
  EXPECT_EQ(cursors, (std::vector<std::string>{"text", "basic"}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
