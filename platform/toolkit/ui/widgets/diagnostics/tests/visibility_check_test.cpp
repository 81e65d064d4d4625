#include <gtest/gtest.h>

#include <functional>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/visibility/offstage.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/navigation/tests/navigator_test_app.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/diagnostics/visibility_check.h"

namespace korvel::toolkit::ui {
namespace {

KeyRef targetKey() { return ValueKey<std::string>::make("target"); }

WidgetPtr target(double size = 50) {
  return SizedBox::create({.key = targetKey(), .width = size, .height = size,
                           .child = ColoredBox::create({.color = Color(0xFF2050A0)})});
}

struct VisibilityCase {
  const char* name;
  std::function<WidgetPtr()> page;
  bool visible;
  const char* reason;
};

class VisibilityCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
};

TEST_F(VisibilityCheckTest, TableOfCases) {
  const std::vector<VisibilityCase> cases = {
      {"visible", [] { return Center::create({.child = target()}); }, true, ""},
      {"offstage", [] { return Center::create({.child = Offstage::create({.offstage = true, .child = target()})}); },
       false, "not painted by RenderOffstage"},
      {"zero opacity", [] { return Center::create({.child = Opacity::create({.opacity = 0, .child = target()})}); },
       false, "not painted by RenderOpacity"},
      {"faint but painted", [] { return Center::create({.child = Opacity::create({.opacity = 0.05, .child = target()})}); },
       true, ""},
      {"zero size", [] { return Center::create({.child = target(0)}); }, false, "zero size"},
      {"clipped out",
       [] {
         return Center::create({.child = ClipRect::create({.child = SizedBox::create(
             {.width = 100, .height = 100,
              .child = Stack::create({.clipBehavior = Clip::none,
                                      .children = {Positioned::create({.left = 150, .top = 0, .child = target()})}})})})});
       },
       false, "clipped out by RenderClipRect"},
      {"partly clipped",
       [] {
         return Center::create({.child = ClipRect::create({.child = SizedBox::create(
             {.width = 100, .height = 100,
              .child = Stack::create({.clipBehavior = Clip::none,
                                      .children = {Positioned::create({.left = 80, .top = 0, .child = target()})}})})})});
       },
       true, ""},
      {"off screen",
       [] { return Center::create({.child = TransformBox::translate({.offset = {600, 0}, .child = target()})}); },
       false, "off screen"},
      {"animations off", [] { return Center::create({.child = TickerMode::create({.enabled = false, .child = target()})}); },
       false, "animations off (TickerMode)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetTester tester;
    tester.pumpWidget(c.page());
    const VisibilityCheck check = checkVisibility(tester.element(find::byKey(targetKey())));
    EXPECT_EQ(check.visible, c.visible);
    EXPECT_EQ(check.reason, c.reason);
  }
}

class VisibilityUnderRoutesTest : public navtest::NavigatorApp {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
};

TEST_F(VisibilityUnderRoutesTest, APageUnderANewerRouteIsNotVisible) {
  show();
  EXPECT_TRUE(isReallyVisible(topContext("/")));
  auto result = nav().pushNamed("/details");
  tester.pumpAndSettle();
  EXPECT_TRUE(isReallyVisible(topContext("/details")));
  EXPECT_EQ(checkVisibility(tester.element(find::byKey(navtest::key("/")))).reason, "not on the top route");
  nav().pop();
  tester.pumpAndSettle();
  EXPECT_TRUE(isReallyVisible(topContext("/")));
}

}  // namespace
}  // namespace korvel::toolkit::ui
