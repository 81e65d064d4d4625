#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/ui/animation/animation_settings.h"
#include "platform/toolkit/ui/rendering/effects/render_opacity.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_default_text_style.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_padding.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/animation/implicit/tween_animation_builder.h"

namespace korvel::toolkit::ui {
namespace {

KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

// Frames come every 1/60 s, so a value read "at" a time is off by up to one frame's share.
constexpr double kFrameSlack = 0.1;

class ImplicitAnimationTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(tester.binding().renderView() != nullptr); }

  double opacity() { return static_cast<RenderOpacity&>(tester.renderObject(find::byType<Opacity>())).opacity(); }
  WidgetPtr fading(double value, Duration duration = 200ms) {
    return AnimatedOpacity::create({.opacity = value,
                                    .duration = duration,
                                    .onEnd = [this] { ++ends; },
                                    .child = SizedBox::create({.width = 10, .height = 10})});
  }

  WidgetTester tester;
  int ends = 0;
};

TEST_F(ImplicitAnimationTest, ANewTargetIsReachedOverTheDuration) {
  tester.pumpWidget(fading(0));
  EXPECT_EQ(opacity(), 0);  // the first value shows at once
  tester.pumpWidget(fading(1));
  tester.pump(100ms);
  EXPECT_NEAR(opacity(), 0.5, kFrameSlack);
  tester.pump(120ms);
  EXPECT_EQ(opacity(), 1);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST_F(ImplicitAnimationTest, ANewTargetMidwayStartsFromThePresentValue) {
  tester.pumpWidget(fading(0));
  tester.pumpWidget(fading(1));
  tester.pump(100ms);
  const double midway = opacity();
  tester.pumpWidget(fading(0));
  EXPECT_NEAR(opacity(), midway, 0.05);  // no jump
  tester.pump(100ms);
  EXPECT_NEAR(opacity(), midway / 2, kFrameSlack);
  tester.pump(150ms);
  EXPECT_EQ(opacity(), 0);
  EXPECT_EQ(ends, 1);  // the interrupted run did not end
}

TEST_F(ImplicitAnimationTest, WithAnimationsDisabledAChangeJumpsToItsEnd) {
  ScopedAnimationsDisabled off;
  tester.pumpWidget(fading(0));
  tester.pumpWidget(fading(1, 10s));
  EXPECT_EQ(opacity(), 1);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST_F(ImplicitAnimationTest, UnderADisabledTickerModeNothingMoves) {
  auto page = [this](bool shown, double value) {
    return TickerMode::create({.enabled = shown, .child = fading(value)});
  };
  tester.pumpWidget(page(false, 0));
  tester.pumpWidget(page(false, 1));
  tester.pump(300ms);
  EXPECT_EQ(opacity(), 0);
  // Shown again: the run, which never ticked, starts now and takes its whole duration.
  tester.pumpWidget(page(true, 1));
  tester.pump(100ms);
  EXPECT_NEAR(opacity(), 0.5, kFrameSlack);
  tester.pump(120ms);
  EXPECT_EQ(opacity(), 1);
}

TEST_F(ImplicitAnimationTest, AnimatedContainerMovesItsSizeAndColour) {
  auto box = [](double width, Color color) {
    return Align::create({.alignment = Alignment::topLeft,
                          .child = AnimatedContainer::create(
                              {.key = key("box"), .color = color, .width = width, .height = 40, .duration = 200ms})});
  };
  tester.pumpWidget(box(100, Color(0xFF000000)));
  EXPECT_EQ(tester.getSize(find::byKey(key("box"))), Size(100, 40));
  tester.pumpWidget(box(200, Color(0xFFFFFFFF)));
  tester.pump(100ms);
  EXPECT_NEAR(tester.getSize(find::byKey(key("box"))).width, 150, 200 * kFrameSlack);
  tester.pump(120ms);
  EXPECT_EQ(tester.getSize(find::byKey(key("box"))), Size(200, 40));
  EXPECT_EQ(tester.widget<ColoredBox>(find::byType<ColoredBox>()).props.color, Color(0xFFFFFFFF));
}

TEST_F(ImplicitAnimationTest, AnimatedSizeFollowsItsChild) {
  auto page = [](double height) {
    return Align::create(
        {.alignment = Alignment::topLeft,
         .child = AnimatedSize::create(
             {.key = key("size"), .duration = 200ms, .child = SizedBox::create({.width = 60, .height = height})})});
  };
  tester.pumpWidget(page(50));
  EXPECT_EQ(tester.getSize(find::byKey(key("size"))), Size(60, 50));
  tester.pumpWidget(page(150));
  tester.pump(100ms);
  EXPECT_NEAR(tester.getSize(find::byKey(key("size"))).height, 100, 100 * kFrameSlack);
  tester.pump(120ms);
  EXPECT_EQ(tester.getSize(find::byKey(key("size"))), Size(60, 150));
}

TEST_F(ImplicitAnimationTest, AnimatedPaddingGrows) {
  auto page = [](double inset) {
    return Align::create({.alignment = Alignment::topLeft,
                          .child = AnimatedPadding::create({.key = key("pad"),
                                                            .padding = EdgeInsets::all(inset),
                                                            .duration = 100ms,
                                                            .child = SizedBox::create({.width = 10, .height = 10})})});
  };
  tester.pumpWidget(page(0));
  tester.pumpWidget(page(20));
  tester.pump(150ms);
  EXPECT_EQ(tester.getSize(find::byKey(key("pad"))), Size(50, 50));
}

TEST_F(ImplicitAnimationTest, AnimatedDefaultTextStyleMovesSizeAndSwitchesFamilyHalfway) {
  auto page = [](double size, const char* family) {
    return AnimatedDefaultTextStyle::create({.style = TextStyle{.fontFamily = family, .fontSize = size},
                                             .duration = 200ms,
                                             .child = SizedBox::create({.width = 10, .height = 10})});
  };
  auto style = [this] { return tester.widget<DefaultTextStyle>(find::byType<DefaultTextStyle>()).props.style; };
  tester.pumpWidget(page(10, "Raleway"));
  tester.pumpWidget(page(20, "Noto Sans"));
  tester.pump(60ms);
  EXPECT_NEAR(*style().fontSize, 13, 10 * kFrameSlack);
  EXPECT_EQ(*style().fontFamily, "Raleway");
  tester.pump(160ms);
  EXPECT_EQ(*style().fontSize, 20);
  EXPECT_EQ(*style().fontFamily, "Noto Sans");
}

TEST_F(ImplicitAnimationTest, TweenAnimationBuilderRunsFromBeginThenFromWhereItIs) {
  std::vector<double> seen;
  auto page = [&](double end) {
    return TweenAnimationBuilder<double>::create({.tween = Tween<double>(0, end),
                                                  .duration = 200ms,
                                                  .builder = [&](BuildContext&, const double& v, const WidgetPtr&) {
                                                    seen.push_back(v);
                                                    return SizedBox::create({.width = v});
                                                  }});
  };
  tester.pumpWidget(page(10));
  EXPECT_EQ(seen.front(), 0);
  tester.pump(100ms);
  EXPECT_NEAR(seen.back(), 5, 10 * kFrameSlack);
  tester.pump(120ms);
  EXPECT_EQ(seen.back(), 10);
  // A new end runs from 10, not from the tween's begin.
  tester.pumpWidget(page(20));
  tester.pump(100ms);
  EXPECT_NEAR(seen.back(), 15, 10 * kFrameSlack);
}

TEST_F(ImplicitAnimationTest, AnimatedSwitcherCrossFades) {
  auto page = [](const std::string& name) {
    return AnimatedSwitcher::create(
        {.duration = 200ms, .child = SizedBox::create({.key = key(name), .width = 20, .height = 20})});
  };
  tester.pumpWidget(page("a"));
  EXPECT_EQ(tester.elements(find::byType<Opacity>()).size(), 1u);
  EXPECT_EQ(opacity(), 1);  // the first child shows at once

  tester.pumpWidget(page("b"));
  tester.pump(100ms);
  ASSERT_EQ(tester.elements(find::byKey(key("a"))).size(), 1u);
  ASSERT_EQ(tester.elements(find::byKey(key("b"))).size(), 1u);
  double sum = 0;
  for (Element* e : tester.elements(find::byType<Opacity>())) {
    auto* r = static_cast<RenderOpacity*>(e->findRenderObject());
    EXPECT_GT(r->opacity(), 0.3);
    EXPECT_LT(r->opacity(), 0.7);
    sum += r->opacity();
  }
  EXPECT_NEAR(sum, 1.0, 0.05);

  tester.pump(150ms);
  EXPECT_TRUE(tester.elements(find::byKey(key("a"))).empty());
  EXPECT_EQ(opacity(), 1);

  // The same key again only updates the child.
  tester.pumpWidget(page("b"));
  EXPECT_FALSE(tester.hasScheduledFrame());
}

}  // namespace
}  // namespace korvel::toolkit::ui
