#include <gtest/gtest.h>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/diagnostics/introspection.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {
namespace {

class IntrospectionTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
  WidgetTester tester;
};

WidgetPtr page(bool autofocus) {
  return Center::create({.child = Padding::create(
      {.padding = EdgeInsets::all(10),
       .child = Focus::create({.autofocus = autofocus,
                               .child = SizedBox::create({.width = 100, .height = 100,
                                                          .child = ColoredBox::create({.color = Color(0xFF2050A0)})})})})});
}

TEST_F(IntrospectionTest, RenderPathAtAPointNamesTheBoxesInnermostFirst) {
  tester.pumpWidget(page(false));
  const auto path = renderPathAt(tester.binding(), {200, 360});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), "RenderView");
  const std::string described = describeRenderPath(path);
  EXPECT_NE(described.find("RenderColoredBox < "), std::string::npos) << described;
  EXPECT_NE(described.find("RenderPadding"), std::string::npos) << described;
  EXPECT_EQ(describeRenderPath(tester.hitTestPath({200, 360})), described);
  // Outside the padded box only the outer boxes are hit.
  EXPECT_EQ(describeRenderPath(renderPathAt(tester.binding(), {5, 5})).find("RenderColoredBox"), std::string::npos);
}

TEST_F(IntrospectionTest, FocusChainNamesTheFocusedElementAndItsAncestors) {
  tester.pumpWidget(page(false));
  auto& focus = tester.binding().service<FocusManager>();
  EXPECT_TRUE(focusedElementChain(focus).empty());
  tester.pumpWidget(page(true));
  tester.pump();
  const auto chain = focusedElementChain(focus);
  ASSERT_FALSE(chain.empty()) << "no primary focus";
  EXPECT_EQ(chain.front(), "Focus");
  const std::string described = describeFocusedElementChain(focus);
  EXPECT_NE(described.find("Focus < Padding < Center"), std::string::npos) << described;
}

}  // namespace
}  // namespace korvel::toolkit::ui
