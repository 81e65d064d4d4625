/*
 * Drives BlurPage, pushed through MyNavigator::pushToOpacity, in time that the tester steps by
 * hand. The fixture puts up a first screen keyed "below"; open() pushes the overlay on top of it
 * and returns the future by which the tests see whether the overlay has closed. The three cases
 * cover closing by time, by a tap, and with another route on top.
 */
#include "app/pages/confirmation_overlay/blur_page.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>

#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

class BlurPageTest : public ::testing::Test {
 protected:
  BlurPageTest() {
    tester.pumpWidget(ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) {
                                                           return ui::ColoredBox::create(
                                                               {.key = key("below"), .child = ui::SizedBox::expand()});
                                                         }}}}));
  }
  ~BlurPageTest() override {
    // Takes the widgets down and lets pending work run while tester and scope both still exist.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }

  // Opens the overlay as the callers do; the future completes when it went.
  toolkit::async::Future<std::any> open() {
    auto closed = MyNavigator::pushToOpacity(tester.element(find::byKey(key("below"))), "Password reset success",
                                             BlurPage::create({.child = ui::SizedBox::create(
                                                                   {.key = key("message"), .width = 10, .height = 10})}));
    tester.pump();
    tester.pump(400ms);  // faded in
    return closed;
  }

  // Must stay declared before scope, which is built from its executor and is destroyed first.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(BlurPageTest, ItClosesByItselfThreeSecondsAfterItOpened) {
  auto closed = open();
  ASSERT_EQ(find::byKey(key("message")).count(), 1u);
  EXPECT_EQ(find::byKey(key("below")).count(), 1u) << "the screen below stays";
  // open() has already used 400 ms, so this reaches 2900 ms, just short of the close; the next 200
  // ms reach 3100 ms.
  tester.pump(2500ms);
  EXPECT_FALSE(closed.isReady());
  tester.pump(200ms);
  tester.pumpAndSettle();
  EXPECT_TRUE(closed.isReady()) << "3 s after the push";
  EXPECT_EQ(find::byKey(key("message")).count(), 0u);
}

TEST_F(BlurPageTest, ATapClosesItAtOnceAndTheScheduledCloseDoesNothingLater) {
  auto closed = open();
  tester.pump(600ms);
  tester.tap(find::byKey(key("message")));
  tester.pumpAndSettle();
  EXPECT_TRUE(closed.isReady());
  EXPECT_EQ(find::byKey(key("below")).count(), 1u);
  // The tap came about 1 s after the push, so these 5 s run well past the 3 s mark.
  tester.pump(5s);
  EXPECT_EQ(find::byKey(key("below")).count(), 1u) << "the first screen was not popped by the old timer";
}

TEST_F(BlurPageTest, WithAnotherRouteAboveItTheScheduledCloseLeavesBoth) {
  auto closed = open();
  ui::NavigatorState& navigator = tester.state<ui::NavigatorState>(find::byType<ui::Navigator>());
  navigator.push(MyNavigator::rightRoute("Above", ui::ColoredBox::create({.key = key("above"), .child = ui::SizedBox::expand()})))
      .ignore();
  tester.pumpAndSettle();
  tester.pump(4s);
  EXPECT_FALSE(closed.isReady());
  EXPECT_EQ(find::byKey(key("above")).count(), 1u);
  // The first screen, the overlay and the route above it: nothing was popped.
  EXPECT_EQ(navigator.history().size(), 3u);
}

}  // namespace
}  // namespace korvel::app
