// The least height the plan view gives the picker when card and picker are stacked: it grows
// with the text scale, within its bounds.

#include "app/pages/settings/change_location/orders/order_plan_view.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

TEST(OrderPlanLayout, PickerMinimumFollowsTheTextScaleWithinBounds) {
  struct Case {
    double scale;
    double minimum;
  };
  for (const Case& c : {Case{0.8, 400}, Case{1.0, 400}, Case{1.5, 535}, Case{2.0, 670}, Case{3.0, 670}}) {
    ui::MediaQueryData platform;
    platform.textScaleFactor = c.scale;
    ui::WidgetTester tester(ui::WidgetTesterOptions{.platform = platform});
    double measured = 0;
    tester.pumpWidget(ui::Builder::create({.builder = [&](ui::BuildContext& context) {
      measured = planPickerMin(context);
      return ui::SizedBox::create({});
    }}));
    EXPECT_DOUBLE_EQ(measured, c.minimum) << c.scale;
  }
}

}  // namespace
}  // namespace korvel::app
