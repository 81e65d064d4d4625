#include <gtest/gtest.h>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/visibility/offstage.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {
namespace {

WidgetPtr box(double width, double height, WidgetPtr child = nullptr) {
  return SizedBox::create({.width = width, .height = height, .child = std::move(child)});
}

class SemanticsTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
  WidgetTester tester;
  SemanticsTester semantics{tester};
};

// A settings page: a header, a merged tile (label + switch), a decorative glow left out,
// a live status line, parts that are hidden (offstage, transparent) or kept on purpose, and
// a labelled button whose inner description folds into it (its label speaks for it).
TEST_F(SemanticsTest, TreeOfASmallPage) {
  int toggles = 0;
  tester.pumpWidget(Column::create(
      {.crossAxisAlignment = CrossAxisAlignment::start,
       .children = {
           Semantics::create({.label = "Settings", .header = true, .child = box(400, 40)}),
           MergeSemantics::create({.child = box(400, 50, Row::create({.children = {
               Semantics::create({.label = "Kill switch", .child = box(300, 50)}),
               Semantics::create({.enabled = true, .toggled = true, .onTap = [&] { ++toggles; },
                                  .child = box(100, 50)}),
           }}))}),
           ExcludeSemantics::create({.child = Semantics::create({.label = "glow", .image = true, .child = box(400, 10)})}),
           Semantics::create({.label = "Connected", .liveRegion = true, .child = box(200, 20)}),
           Offstage::create({.offstage = true, .child = Semantics::create({.label = "hidden", .child = box(10, 10)})}),
           Opacity::create({.opacity = 0, .child = Semantics::create({.label = "faded", .child = box(10, 10)})}),
           Opacity::create({.opacity = 0, .alwaysIncludeSemantics = true,
                            .child = Semantics::create({.label = "fading in", .child = box(10, 10)})}),
           Semantics::create({.label = "Buy", .button = true, .enabled = false,
                              .child = box(80, 30, Semantics::create({.label = "inner", .child = box(10, 10)}))}),
       }}));

  EXPECT_EQ(semantics.dump(),
            "#0 (0,0 400x720)\n"
            "  #1 header \"Settings\" (0,0 400x40)\n"
            "  #2 enabled on \"Kill switch\" [tap] (0,40 400x50)\n"
            "  #3 liveRegion \"Connected\" (0,100 200x20)\n"
            "  #4 \"fading in\" (0,130 10x10)\n"
            "  #5 button disabled \"Buy\" (0,140 80x30)\n");
  const SemanticsNode tile = semantics.find("Kill switch");
  EXPECT_EQ(tile.config.isToggled, std::optional<bool>(true));
  EXPECT_EQ(tile.config.isEnabled, std::optional<bool>(true));
  EXPECT_FALSE(semantics.contains("glow"));
  EXPECT_FALSE(semantics.contains("hidden"));
  EXPECT_FALSE(semantics.contains("faded"));
  EXPECT_FALSE(semantics.contains("inner"));
  semantics.tap(tile);
  EXPECT_EQ(toggles, 1);
}

TEST_F(SemanticsTest, TapThroughSemanticsRunsTheActionAndDrawsAFrame) {
  int taps = 0;
  const auto page = [&] {
    return Column::create({.children = {
                               Semantics::create({.label = "Connect", .button = true, .onTap = [&] { ++taps; },
                                                  .child = box(100, 40)}),
                               Semantics::create({.label = "Status " + std::to_string(taps), .child = box(100, 40)}),
                               Semantics::create({.label = "twice", .child = box(10, 10)}),
                               Semantics::create({.label = "twice", .child = box(10, 10)}),
                           }});
  };
  tester.pumpWidget(page());
  semantics.tap("Connect");
  semantics.tap("Connect");
  EXPECT_EQ(taps, 2);
  tester.pumpWidget(page());
  EXPECT_TRUE(semantics.contains("Status 2"));
  // No action, no node, or an ambiguous label: a test must hear of it.
  EXPECT_THROW(semantics.tap("Status 2"), std::runtime_error);
  EXPECT_THROW(semantics.tap("Disconnect"), std::runtime_error);
  EXPECT_THROW(semantics.find("twice"), std::runtime_error);
}

}  // namespace
}  // namespace korvel::toolkit::ui
