// The gift card's moving logo figure and its decoration layer: with `animate` the figure bobs
// by 5 % of its size and rocks by up to 0.06 radians, one cycle every 4.2 s of virtual time,
// and stands still without it or while animations are switched off; the decoration marks keep
// to the card's outer fifths and are the same for a design every time. Also the card in each
// design, as users see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <QImage>

#include "app/features/gifts/card/gift_card_decor.h"
#include "app/features/gifts/card/gift_card_logo.h"
#include "app/features/gifts/card/gift_card_view.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

KeyRef key(const char* text) { return ValueKey<std::string>::make(text); }

// The figure's lift (up is positive) and turn, read from the transform it is drawn through.
struct Pose {
  double lift = 0;
  double turn = 0;
};

class GiftCardViewTest : public ::testing::Test {
 protected:
  explicit GiftCardViewTest(bool animationsOff = false)
      : tester(WidgetTesterOptions{.platform = MediaQueryData{.disableAnimations = animationsOff}}) {}

  void show(GiftCardViewProps props) {
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = Center::create({.child = SizedBox::create({.width = 360, .child = GiftCardView::create(std::move(props))})})}));
    tester.pump();
  }
  Pose pose() {
    const Transform& t = tester
                             .widget<TransformBox>(find::descendant(find::byKey(key(detail::Jelly::kKey)),
                                                                    find::byType<TransformBox>()))
                             .props.transform;
    const QTransform& q = t.toQTransform();
    return {.lift = -t.translationPart().dy, .turn = std::atan2(q.m12(), q.m11())};
  }
  // The figure's extremes over `span`, looked at every 20 ms of virtual time.
  Pose reach(Duration span) {
    Pose most;
    for (Duration gone{}; gone < span; gone += std::chrono::milliseconds(20)) {
      tester.pump(std::chrono::milliseconds(20));
      const Pose now = pose();
      most.lift = std::max(most.lift, std::abs(now.lift));
      most.turn = std::max(most.turn, std::abs(now.turn));
    }
    return most;
  }

  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

class GiftCardViewStillTest : public GiftCardViewTest {
 protected:
  GiftCardViewStillTest() : GiftCardViewTest(true) {}
};

TEST_F(GiftCardViewTest, TheLogoFigureBobsAndRocksOnceEveryCycleWhileAnimateIsSet) {
  show({.months = 3, .animate = true});
  const Pose reached = reach(GiftCardView::kSwimCycle);
  EXPECT_NEAR(reached.lift, 128 * 0.05, 0.05) << "5 % of the figure's size up and down";
  EXPECT_NEAR(reached.turn, 0.06, 0.001);

  // Half a cycle on, the figure stands mirrored; a full cycle on, it is back where it was.
  const Pose start = pose();
  tester.pump(GiftCardView::kSwimCycle / 2);
  const Pose half = pose();
  EXPECT_NEAR(half.lift, -start.lift, 0.2);
  EXPECT_NEAR(half.turn, -start.turn, 0.003);
  tester.pump(GiftCardView::kSwimCycle / 2);
  EXPECT_NEAR(pose().lift, start.lift, 0.2) << "the loop goes on";
  EXPECT_NEAR(pose().turn, start.turn, 0.003);
  EXPECT_TRUE(tester.hasScheduledFrame());

  // Cleared, it stops where it is and asks for no more frames; set again, it moves on.
  show({.months = 3, .animate = false});
  const Pose stopped = pose();
  tester.pump(std::chrono::seconds(2));
  EXPECT_FALSE(tester.hasScheduledFrame());
  EXPECT_DOUBLE_EQ(pose().lift, stopped.lift);
  show({.months = 3, .animate = true});
  EXPECT_TRUE(tester.hasScheduledFrame());
  EXPECT_NEAR(reach(GiftCardView::kSwimCycle).lift, 128 * 0.05, 0.05);
}

TEST_F(GiftCardViewTest, WithoutAnimateTheFigureStandsStill) {
  show({.months = 3});
  const Pose start = pose();
  EXPECT_DOUBLE_EQ(start.lift, 0);
  EXPECT_FALSE(tester.hasScheduledFrame());
  EXPECT_DOUBLE_EQ(reach(std::chrono::seconds(2)).lift, 0);
}

TEST_F(GiftCardViewStillTest, WithAnimationsSwitchedOffTheFigureStandsStillEvenWhenAnimated) {
  show({.months = 3, .animate = true});
  EXPECT_FALSE(tester.hasScheduledFrame());
  EXPECT_DOUBLE_EQ(reach(std::chrono::seconds(2)).lift, 0);
}

TEST_F(GiftCardViewTest, TheCardAndItsThumbnailCarryTheirDesignsDecoration) {
  struct Case {
    bool thumbnail;
    const char* design;
  };
  for (const Case& c : {Case{false, "winter"}, Case{true, "heart"}, Case{false, "something-else"}}) {
    SCOPED_TRACE(c.design);
    show({.months = 12, .design = c.design, .thumbnail = c.thumbnail});
    const Finder face = find::byKey(key(c.thumbnail ? GiftCardView::kThumbKey : GiftCardView::kCardKey));
    const Finder paints = find::descendant(face, find::byType<CustomPaint>());
    ASSERT_EQ(paints.count(), 1);
    const auto* decor = dynamic_cast<const detail::DecorPainter*>(tester.widget<CustomPaint>(paints).props.painter.get());
    ASSERT_NE(decor, nullptr);
    EXPECT_EQ(decor->design(), c.design);
    EXPECT_EQ(decor->thumbnail(), c.thumbnail);
    // Inside the card's thin border.
    EXPECT_NEAR(tester.getSize(paints).width, tester.getSize(face).width, 2) << "the layer fills the card";
    EXPECT_NEAR(tester.getSize(paints).height, tester.getSize(face).height, 2);
  }
}

// The decoration painted alone on a transparent 300 x 400 picture.
QImage painted(const std::string& design, bool thumbnail) {
  QImage image(300, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  Canvas canvas(image);
  detail::DecorPainter(design, thumbnail).paint(canvas, {300, 400});
  canvas.finish();
  return image;
}

// Painted pixels in the columns [from, to).
int inked(const QImage& image, int from, int to) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = from; x < to; ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return count;
}

TEST(GiftCardDecorTest, MarksKeepToTheOuterFifthsAndADesignAlwaysShowsItsOwnPattern) {
  for (const char* design : {"party", "winter", "heart", "jelly"}) {
    for (const bool thumbnail : {false, true}) {
      SCOPED_TRACE(std::string(design) + (thumbnail ? " thumbnail" : ""));
      const QImage picture = painted(design, thumbnail);
      // A mark reaches at most about 12 pixels past its centre.
      EXPECT_EQ(inked(picture, 60 + 14, 240 - 14), 0) << "nothing in the middle three fifths";
      EXPECT_GT(inked(picture, 0, 74), 0);
      EXPECT_GT(inked(picture, 226, 300), 0) << "both sides carry marks";
      EXPECT_EQ(painted(design, thumbnail), picture) << "the same pattern every time";
    }
    EXPECT_LT(inked(painted(design, true), 0, 300), inked(painted(design, false), 0, 300))
        << "the thumbnail's marks are fewer and smaller";
  }
  EXPECT_NE(painted("jelly", false), painted("heart", false));
}

TEST(GiftCardScreensTest, TheCardInEachDesignWithItsThumbnail) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {1200, 640});
    WidgetList cards;
    for (const char* design : {"jelly", "party", "winter", "heart"}) {
      cards.push_back(Expanded::create(
          {.child = Padding::create(
               {.padding = EdgeInsets::all(8),
                .child = Column::create({.children = {GiftCardView::create({.months = 3,
                                                                            .lang = look.language,
                                                                            .design = design,
                                                                            .recipientName = "Leo",
                                                                            .message = "Happy birthday!",
                                                                            .senderName = "Mia",
                                                                            .animate = true,
                                                                            .preview = true}),
                                                      SizedBox::create({.height = 12}),
                                                      SizedBox::create({.width = 72,
                                                                        .height = 72,
                                                                        .child = GiftCardView::create({.months = 12,
                                                                                                       .design = design,
                                                                                                       .thumbnail = true})})}})})}));
    }
    screen.show(Align::create({.alignment = Alignment::topCenter, .child = Row::create({.crossAxisAlignment = CrossAxisAlignment::start,
                                                                                       .children = std::move(cards)})}));
    // A quarter cycle in: the figures are at the top of their bob.
    screen.tester().pump(std::chrono::milliseconds(1050));
    screen.waitForImages();
    screen.screenshot("gift_card_designs");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
