#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/animation/animation_settings.h"
#include "platform/toolkit/ui/widgets/navigation/tests/navigator_test_app.h"

namespace korvel::toolkit::ui {
namespace {

using navtest::key;

class SnackBarTest : public navtest::NavigatorApp {
 protected:
  SnackBar bar(const std::string& name, Duration duration = 2s) {
    return {.content = SizedBox::create({.key = key(name), .height = 20}), .duration = duration};
  }
};

TEST_F(SnackBarTest, ABarShowsForItsDurationThenTheQueuedOneFollows) {
  show();
  auto first = messenger().showSnackBar(bar("first", 2s));
  auto second = messenger().showSnackBar(bar("second", 1s));
  EXPECT_EQ(messenger().queuedCount(), 1u);
  tester.pump();
  EXPECT_TRUE(shown("first"));
  EXPECT_FALSE(shown("second"));
  // In (250 ms), then two seconds on screen.
  tester.pump(1500ms);
  EXPECT_TRUE(shown("first"));
  EXPECT_FALSE(first.isReady());
  EXPECT_LE(tester.getRect(find::byKey(key("first"))).bottom, 720);
  tester.pump(1000ms);
  // Now on its way out.
  tester.pump(300ms);
  ASSERT_TRUE(first.isReady());
  EXPECT_EQ(first.value(), SnackBarClosedReason::timeout);
  EXPECT_FALSE(shown("first"));
  EXPECT_TRUE(shown("second"));
  // Its timer is no frame: pumpAndSettle would stop while it waits.
  tester.pump(1500ms);
  ASSERT_TRUE(second.isReady());
  EXPECT_EQ(second.value(), SnackBarClosedReason::timeout);
  EXPECT_FALSE(messenger().hasCurrentSnackBar());
  EXPECT_FALSE(shown("second"));
}

TEST_F(SnackBarTest, HidingAndClearingCloseWithTheirReasons) {
  show();
  auto first = messenger().showSnackBar(bar("first"));
  auto second = messenger().showSnackBar(bar("second"));
  auto third = messenger().showSnackBar(bar("third"));
  tester.pump(400ms);
  messenger().hideCurrentSnackBar();
  tester.pump(400ms);
  ASSERT_TRUE(first.isReady());
  EXPECT_EQ(first.value(), SnackBarClosedReason::hide);
  EXPECT_TRUE(shown("second"));
  messenger().clearSnackBars();
  tester.pumpAndSettle();
  ASSERT_TRUE(second.isReady() && third.isReady());
  EXPECT_EQ(second.value(), SnackBarClosedReason::hide);
  EXPECT_EQ(third.value(), SnackBarClosedReason::remove);
  EXPECT_FALSE(messenger().hasCurrentSnackBar());
}

TEST_F(SnackBarTest, TheBarSitsAtTheBottomAndSlidesIn) {
  show();
  messenger().showSnackBar(bar("first")).ignore();
  tester.pump();
  tester.pump(100ms);
  const double midway = tester.getRect(find::byKey(key("first"))).bottom;
  tester.pump(300ms);
  const double settled = tester.getRect(find::byKey(key("first"))).bottom;
  EXPECT_GT(midway, settled);
  // 8 margin + 14 padding under the content.
  EXPECT_EQ(settled, 720 - 8 - 14);
  // The page under it still takes taps above the bar.
  tester.tapAt({200, 100});
  EXPECT_EQ(taps["/"], 1);
}

TEST_F(SnackBarTest, WithAnimationsOffBarsAppearAndGoAtOnce) {
  ScopedAnimationsDisabled off;
  show();
  auto first = messenger().showSnackBar(bar("first", 1s));
  messenger().showSnackBar(bar("second", 1s)).ignore();
  tester.pump();
  EXPECT_EQ(tester.getRect(find::byKey(key("first"))).bottom, 720 - 8 - 14);
  tester.pump(1s);
  ASSERT_TRUE(first.isReady());
  EXPECT_TRUE(shown("second"));
  messenger().hideCurrentSnackBar();
  tester.pump();
  EXPECT_FALSE(messenger().hasCurrentSnackBar());
}

}  // namespace
}  // namespace korvel::toolkit::ui
