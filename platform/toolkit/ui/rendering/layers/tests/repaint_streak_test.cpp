// Images whose picture keeps changing (turned or faded frame after frame) become repaint
// boundaries of their own: after a few frames each frame repaints their region alone,
// counted, with the pixels of a whole repaint; a one-off change repaints as before and makes
// no boundary.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/raw_image.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::toolkit::ui {
namespace {

// A ring with a notch, so that turning it changes its pixels.
QImage notchedRing() {
  QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xE0, 0x40, 0x2A), 8));
  painter.drawArc(QRectF(8, 8, 64, 64), 30 * 16, 300 * 16);
  return image;
}

bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

struct Animated {
  std::string name;
  // What stands at (60, 60), 120 square, for frame `step` of its animation.
  std::function<WidgetPtr(int step)> build;
};

std::vector<Animated> animatedParts() {
  static const QImage ring = notchedRing();
  return {
      {"an image turned",
       [](int step) -> WidgetPtr {
         return RawImage::create({.image = ImageInfo{ring, 1.0},
                                  .settings = {.fit = BoxFit::contain, .rotation = 0.1 * (step + 1)}});
       }},
      {"an image faded",
       [](int step) -> WidgetPtr {
         return RawImage::create({.image = ImageInfo{ring, 1.0},
                                  .settings = {.fit = BoxFit::contain, .opacity = 1.0 - 0.05 * (step + 1)}});
       }},
  };
}

class RepaintStreakTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }

  WidgetPtr page(const Animated& part, int step) {
    return Stack::create(
        {.children = {ColoredBox::create({.color = Color(0xFFF4F1EA), .child = SizedBox::expand({})}),
                      Positioned::create({.left = 60, .top = 60, .width = 120, .height = 120, .child = part.build(step)}),
                      Positioned::create({.left = 20, .top = 400, .width = 300, .height = 40,
                                          .child = ColoredBox::create({.color = Color(0xFF13233F)})})}});
  }

  WidgetTester tester{WidgetTesterOptions{.devicePixelRatio = GetParam(), .retainFrames = true}};
};

TEST_P(RepaintStreakTest, APartAnimatedFrameAfterFrameRepaintsItsOwnRegionAlone) {
  const double dpr = GetParam();
  for (const Animated& part : animatedParts()) {
    SCOPED_TRACE(part.name);
    int step = 0;
    tester.pumpWidget(page(part, step));
    // The first changes repaint as any change does: the whole frame (no boundary holds it).
    tester.pumpWidget(page(part, ++step));
    EXPECT_TRUE(tester.view().lastDamage().full);
    for (int i = 0; i < RepaintStreak::kFrames; ++i) tester.pumpWidget(page(part, ++step));

    // From now on each frame repaints the part's region, and nothing else is painted anew.
    for (int frame = 0; frame < 3; ++frame) {
      PaintTally tally;
      tester.pumpWidget(page(part, ++step));
      const FrameDamage& damage = tester.view().lastDamage();
      ASSERT_FALSE(damage.full) << "frame " << frame;
      // The part's box, grown by a turned image's corners and a pixel of anti-aliasing.
      const double reach = 120 * (std::numbers::sqrt2 - 1) / 2 + 3;
      const QRect region =
          QRectF((60 - reach) * dpr, (60 - reach) * dpr, (120 + 2 * reach) * dpr, (120 + 2 * reach) * dpr).toAlignedRect();
      EXPECT_TRUE(region.contains(damage.region().boundingRect())) << "frame " << frame;
      const std::vector<const RenderObject*>& layers = tally.paintedBoundaries();
      // The view (the root, clipped to the damage) and the part's own layer.
      ASSERT_EQ(layers.size(), 2u) << "frame " << frame;
      EXPECT_EQ(layers[0], tester.binding().renderView().get());
      EXPECT_TRUE(layers[1]->isRepaintBoundary());
      EXPECT_TRUE(samePixels(tester.view().frame(), tester.paintWhole())) << "frame " << frame;
    }
    tester.pumpWidget(SizedBox::create({}));
  }
}

TEST_P(RepaintStreakTest, AOneOffChangeMakesNoBoundary) {
  for (const Animated& part : animatedParts()) {
    SCOPED_TRACE(part.name);
    tester.pumpWidget(page(part, 0));
    tester.pumpWidget(page(part, 1));
    EXPECT_TRUE(tester.view().lastDamage().full);
    // Frames with nothing changed do not count.
    for (int i = 0; i < 2 * RepaintStreak::kFrames; ++i) tester.pump(16ms);
    int boundaries = 0;
    std::function<void(RenderObject&)> count = [&](RenderObject& node) {
      if (node.isRepaintBoundary()) ++boundaries;
      node.visitChildren(count);
    };
    count(*tester.binding().renderView());
    EXPECT_EQ(boundaries, 1) << "the view alone";
    EXPECT_TRUE(samePixels(tester.view().frame(), tester.paintWhole()));
    tester.pumpWidget(SizedBox::create({}));
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, RepaintStreakTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace korvel::toolkit::ui
