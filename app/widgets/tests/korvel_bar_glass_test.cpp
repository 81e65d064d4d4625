#include <gtest/gtest.h>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_bar_backdrop.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

ui::ScrollUpdateNotification update(double pixels, ui::AxisDirection direction, int depth = 0) {
  ui::ScrollUpdateNotification n(ui::ScrollMetrics{.pixels = pixels,
                                                    .minScrollExtent = 0,
                                                    .maxScrollExtent = 500,
                                                    .viewportDimension = 300,
                                                    .axisDirection = direction},
                                 nullptr, 1);
  n.depth = depth;
  return n;
}

TEST(KorvelBarGlass, ScrolledMeansPastTheStartOfAVerticalScrollViewDirectlyUnderThePage) {
  EXPECT_EQ(korvelBarScrolled(update(10, ui::AxisDirection::down)), true);
  EXPECT_EQ(korvelBarScrolled(update(0, ui::AxisDirection::down)), false);
  // Overscroll above the start is not scrolled.
  EXPECT_EQ(korvelBarScrolled(update(-20, ui::AxisDirection::down)), false);
  // Content growing upwards: content after the visible part.
  EXPECT_EQ(korvelBarScrolled(update(100, ui::AxisDirection::up)), true);
  EXPECT_EQ(korvelBarScrolled(update(500, ui::AxisDirection::up)), false);
  // A nested scroll view and a horizontal one decide nothing.
  EXPECT_EQ(korvelBarScrolled(update(10, ui::AxisDirection::down, 1)), std::nullopt);
  EXPECT_EQ(korvelBarScrolled(update(10, ui::AxisDirection::right)), std::nullopt);
}

class KorvelBarBackdropTest : public ::testing::Test {
 protected:
  ~KorvelBarBackdropTest() override { TvDeviceTesting::reset(); }
  void show(bool scrolled) {
    tester.pumpWidget(ui::SizedBox::create(
        {.width = 400, .height = 56, .child = KorvelBarBackdrop::create({.scrolledUnder = scrolled})}));
  }
  double lineOpacity() {
    return tester.widget<ui::Opacity>(find::byKey(ui::ValueKey<std::string>::make(KorvelBarBackdrop::kLineKey))).props.opacity;
  }

  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(KorvelBarBackdropTest, FadesIntoGlassWhenScrolledAndBackAtTheStart) {
  show(false);
  EXPECT_DOUBLE_EQ(lineOpacity(), 0);
  EXPECT_TRUE(tester.elements(find::byType<ui::BackdropFilter>()).empty());
  show(true);
  tester.pump(200ms);
  EXPECT_DOUBLE_EQ(lineOpacity(), 1);
  EXPECT_DOUBLE_EQ(tester.widget<ui::BackdropFilter>(find::byType<ui::BackdropFilter>()).props.sigmaX, 12);
  show(false);
  tester.pump(200ms);
  EXPECT_DOUBLE_EQ(lineOpacity(), 0);
}

TEST_F(KorvelBarBackdropTest, OnATvConsoleTheGlassHasNoBlurAndTheSliceIsNearlyOpaque) {
  TvDevice::adoptLaunchArguments({"--television"});
  EXPECT_DOUBLE_EQ(KorvelBarGlass::current.sliceOpacity(1), 0.92);
  show(false);
  show(true);
  tester.pump(200ms);
  EXPECT_TRUE(tester.elements(find::byType<ui::BackdropFilter>()).empty());
  TvDeviceTesting::reset();
  EXPECT_DOUBLE_EQ(KorvelBarGlass::current.sliceOpacity(1), 0.48);
}

}  // namespace
}  // namespace korvel::app
