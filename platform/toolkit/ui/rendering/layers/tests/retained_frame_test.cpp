// Repaint boundaries and the retained frame: what a change repaints (counted), where the
// damage goes, and that a frame repainted in part has exactly the pixels of a whole repaint.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/effects/repaint_boundary.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::toolkit::ui {
namespace {

// A dot that grows on every tick of its notifier, counting its paints.
struct Dot {
  std::shared_ptr<async::ChangeNotifier> ticks = std::make_shared<async::ChangeNotifier>();
  std::shared_ptr<double> radius = std::make_shared<double>(10);
  std::shared_ptr<int> paints = std::make_shared<int>(0);
  Color color;

  void tick() {
    *radius += 3.5;
    ticks->notifyListeners();
  }
};

class DotPainter final : public CustomPainter {
 public:
  explicit DotPainter(const Dot& dot) : CustomPainter(RepaintSource::of(dot.ticks)), _dot(dot) {}
  void paint(Canvas& canvas, Size size) const override {
    ++*_dot.paints;
    canvas.drawCircle(Offset(size.width / 2, size.height / 2), *_dot.radius, Paint::fill(_dot.color));
  }
  bool shouldRepaint(const CustomPainter&) const override { return false; }

 private:
  Dot _dot;
};

WidgetPtr dotAt(const Dot& dot, double left, double top) {
  return Positioned::create({.left = left, .top = top, .width = 100, .height = 100,
                             .child = CustomPaint::create({.painter = std::make_shared<DotPainter>(dot)})});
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

class RetainedFrameTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }

  WidgetTester tester{WidgetTesterOptions{.devicePixelRatio = GetParam(), .retainFrames = true}};
  Dot a{.color = Color(0xFFE0402A)};
  Dot b{.color = Color(0xFF2A70E0)};

  WidgetPtr page(Color background, WidgetPtr extra = nullptr) {
    WidgetList children{ColoredBox::create({.color = background, .child = SizedBox::expand({})}), dotAt(a, 20, 20),
                        dotAt(b, 220, 400)};
    if (extra) children.push_back(std::move(extra));
    return Stack::create({.children = children});
  }
  const FrameDamage& damage() { return tester.view().lastDamage(); }
  void expectWholeRepaintPixels() { EXPECT_TRUE(samePixels(tester.view().frame(), tester.paintWhole())); }
};

TEST_P(RetainedFrameTest, AChangeUnderABoundaryRepaintsThatLayerAlone) {
  tester.pumpWidget(page(Color(0xFFF4F1EA)));
  const int aBefore = *a.paints;
  const int bBefore = *b.paints;
  const auto& aNode = tester.renderObject(find::byType<CustomPaint>().at(0));
  const auto& bNode = tester.renderObject(find::byType<CustomPaint>().at(1));
  const auto aLayers = aNode.layerPaintCount();
  const auto bLayers = bNode.layerPaintCount();

  a.tick();
  tester.pump();

  EXPECT_EQ(*a.paints, aBefore + 1);
  EXPECT_EQ(*b.paints, bBefore);
  EXPECT_EQ(aNode.layerPaintCount(), aLayers + 1);
  EXPECT_EQ(bNode.layerPaintCount(), bLayers);
  ASSERT_FALSE(damage().full);
  // Only the dot's box (and the edge pixels its anti-aliasing may touch) was repainted.
  const double dpr = GetParam();
  const QRect dotBox = QRectF(20 * dpr, 20 * dpr, 100 * dpr, 100 * dpr).toAlignedRect().adjusted(-1, -1, 1, 1);
  EXPECT_TRUE(dotBox.contains(damage().region().boundingRect())) << "damage " << damage().rects.size();
  expectWholeRepaintPixels();

  // The other dot's change leaves the first alone (counted after the whole repaint above).
  const int aNow = *a.paints;
  const int bNow = *b.paints;
  const auto aLayersNow = aNode.layerPaintCount();
  b.tick();
  tester.pump();
  EXPECT_EQ(*a.paints, aNow);
  EXPECT_EQ(*b.paints, bNow + 1);
  EXPECT_EQ(aNode.layerPaintCount(), aLayersNow);
  expectWholeRepaintPixels();
}

TEST_P(RetainedFrameTest, FramesWithNothingMarkedRepaintNothingAndOutsideChangesRepaintWhole) {
  tester.pumpWidget(page(Color(0xFFF4F1EA)));
  const int aBefore = *a.paints;
  const auto frames = tester.view().framesPainted();
  tester.pumpWidget(page(Color(0xFFF4F1EA)));
  if (tester.view().framesPainted() != frames) {
    EXPECT_TRUE(damage().empty());
  }
  EXPECT_EQ(*a.paints, aBefore);

  // The background is in the root's layer: everything is painted again, boundaries too.
  tester.pumpWidget(page(Color(0xFF101820)));
  EXPECT_TRUE(damage().full);
  EXPECT_EQ(*a.paints, aBefore + 1);
  expectWholeRepaintPixels();
}

TEST_P(RetainedFrameTest, ABlurOverAChangedLayerGetsFreshPixelsToRead) {
  // A frosted strip over the lower half of dot a, painted after it: repainting only the
  // dot's box would blur the strip's own previous pixels at the box's edge.
  WidgetPtr strip = Positioned::create(
      {.left = 0, .top = 90, .width = 400, .height = 60,
       .child = BackdropFilter::create({.sigmaX = 6, .sigmaY = 6,
                                        .child = ColoredBox::create({.color = Color(0x40FFFFFF)})})});
  tester.pumpWidget(page(Color(0xFFF4F1EA), strip));
  for (int i = 0; i < 3; ++i) {
    a.tick();
    tester.pump();
    ASSERT_FALSE(damage().full);
    expectWholeRepaintPixels();
  }
  // The damage took in the strip's width, far beyond the dot's box.
  EXPECT_GE(damage().region().boundingRect().width(), int(300 * GetParam()));
}

TEST_P(RetainedFrameTest, RowsScrolledInsideABoundaryArePaintedWhereTheyAreNow) {
  auto controller = std::make_shared<ScrollController>();
  auto row = [](BuildContext&, int i) -> WidgetPtr {
    return SizedBox::create({.height = 48, .child = ColoredBox::create({.color = Color(0xFF000000u | (0x1F3F5Fu * unsigned(i + 1)))})});
  };
  tester.pumpWidget(RepaintBoundary::wrap(ListView::create({.controller = controller, .itemCount = 100, .itemBuilder = row})));
  for (double to : {30.0, 200.0, 1500.0, 1480.0, 0.0}) {
    controller->jumpTo(to);
    tester.pump();
    ASSERT_FALSE(damage().full) << to;
    expectWholeRepaintPixels();
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, RetainedFrameTest, ::testing::Values(1.0, 2.0));

// Damage merging: a table of marked rects and blur reads, and the rects painted.
TEST(MergeDamage, MergesOverlapsAndGrowsToTheBlursItTouches) {
  const QRect frame(0, 0, 400, 720);
  struct Case {
    std::string name;
    std::vector<QRect> marked;
    std::vector<QRect> reads;
    std::vector<QRect> want;
  };
  const std::vector<Case> cases = {
      {"nothing marked", {}, {QRect(0, 0, 50, 50)}, {}},
      {"disjoint rects stay apart", {QRect(0, 0, 10, 10), QRect(100, 100, 10, 10)}, {}, {QRect(0, 0, 10, 10), QRect(100, 100, 10, 10)}},
      {"overlapping rects merge", {QRect(0, 0, 20, 20), QRect(10, 10, 20, 20)}, {}, {QRect(0, 0, 30, 30)}},
      {"a blur read touching a rect joins it", {QRect(0, 0, 20, 20)}, {QRect(10, 10, 100, 5)}, {QRect(0, 0, 110, 20)}},
      {"a blur read elsewhere stays out", {QRect(0, 0, 20, 20)}, {QRect(200, 200, 10, 10)}, {QRect(0, 0, 20, 20)}},
      {"a blur read joins two rects into one", {QRect(0, 0, 10, 10), QRect(100, 0, 10, 10)}, {QRect(5, 5, 100, 2)},
       {QRect(0, 0, 110, 10)}},
      {"a grown rect reaches a second blur", {QRect(0, 0, 10, 10)}, {QRect(5, 5, 50, 2), QRect(50, 0, 2, 100)},
       {QRect(0, 0, 55, 100)}},
      {"clipped to the frame", {QRect(-10, 700, 50, 50)}, {}, {QRect(0, 700, 40, 20)}},
      {"a rect off the frame is dropped", {QRect(500, 0, 10, 10)}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<QRect> got = mergeDamage(c.marked, c.reads, frame);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace korvel::toolkit::ui
