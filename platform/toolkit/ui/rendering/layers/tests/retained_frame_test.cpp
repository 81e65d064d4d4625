// Repaint boundaries and the retained frame: what a change repaints (counted), where the
// damage goes, and that a frame repainted in part has exactly the pixels of a whole repaint.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/testing/tests/gallery_page.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/effects/repaint_boundary.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"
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

// A frosted draggable sheet over a list: the sheet is dragged, its own dot ticks, and the
// list under it scrolls. Each frame is compared with a whole repaint, and the blurs are
// counted: only a change of what lies under the pane blurs it again.
class FrostedSheetTest : public RetainedFrameTest {
 protected:
  std::shared_ptr<DraggableScrollableController> sheet = std::make_shared<DraggableScrollableController>();
  std::shared_ptr<ScrollController> under = std::make_shared<ScrollController>();

  // `rows` striped rows of 40 under the sheet, from the top; the rest is plain.
  WidgetPtr frostedPage(int rows) {
    auto row = [](BuildContext&, int i) -> WidgetPtr {
      return SizedBox::create({.height = 40, .child = ColoredBox::create(
                                                  {.color = Color(0xFF000000u | (0x2B4D6Fu * unsigned(i + 3)))})});
    };
    Dot onSheet = a;
    return Stack::create(
        {.fit = StackFit::expand,
         .children = {
             ColoredBox::create({.color = Color(0xFFF4F6FA),
                                 .child = ListView::create({.controller = under, .itemCount = rows, .itemBuilder = row})}),
             DraggableScrollableSheet::create(
                 {.initialChildSize = 0.4, .minChildSize = 0.2, .maxChildSize = 0.9, .controller = sheet,
                  .builder = [onSheet](BuildContext&, std::shared_ptr<ScrollController>) -> WidgetPtr {
                    return ClipRRect::create(
                        {.borderRadius = BorderRadius::vertical({.top = Radius::circular(16)}),
                         .child = BackdropFilter::create(
                             {.sigmaX = 8, .sigmaY = 8,
                              .child = ColoredBox::create(
                                  {.color = Color(0x99E8EEF6),
                                   .child = Stack::create({.children = {dotAt(onSheet, 20, 20)}})})})});
                  }}),
         }});
  }
  const BackdropBlurCache& blurs() { return tester.view().retainedFrame().backdropBlurs(); }
};

TEST_P(FrostedSheetTest, DragsTicksAndChangesUnderTheBlurPaintAsAWholeRepaint) {
  tester.pumpWidget(frostedPage(40));
  struct Step {
    std::string name;
    std::function<void()> act;
    bool blursAgain;
    // The sheet is a boundary of its own: a drag or a tick on it repaints where it was and
    // is, not the page (the list scrolled repaints the root's layer).
    bool partial;
  };
  const Step steps[] = {
      {"the sheet dragged up", [&] { sheet->jumpTo(0.47); }, true, true},
      {"the sheet dragged down", [&] { sheet->jumpTo(0.42); }, true, true},
      {"a dot on the sheet ticks", [&] { a.tick(); }, false, true},
      {"it ticks again", [&] { a.tick(); }, false, true},
      {"the list under the sheet scrolls", [&] { under->jumpTo(37); }, true, false},
      {"the dot ticks over the scrolled list", [&] { a.tick(); }, false, true},
  };
  for (const Step& step : steps) {
    const auto misses = blurs().misses();
    const auto hits = blurs().hits();
    step.act();
    tester.pump();
    if (step.partial) {
      EXPECT_FALSE(damage().full) << step.name;
    }
    if (step.blursAgain) {
      EXPECT_GE(blurs().misses() - misses, 1u) << step.name;
    } else {
      EXPECT_EQ(blurs().misses(), misses) << step.name;
      EXPECT_GE(blurs().hits() - hits, 1u) << step.name;
    }
    EXPECT_TRUE(samePixels(tester.view().frame(), tester.paintWhole())) << step.name;
  }
}

TEST_P(FrostedSheetTest, APaneMovedOverTheSamePixelsIsMovedNotBlurredAgain) {
  // A frosted card of fixed size slides by whole pixels over a plain page: the pixels it
  // blurs are the same wherever it is, so the blur made at the start serves every frame.
  auto top = std::make_shared<double>(200);
  auto card = [&] {
    return Positioned::create(
        {.left = 40, .top = *top, .width = 240, .height = 120,
         .child = BackdropFilter::create({.sigmaX = 10, .sigmaY = 10,
                                          .child = ColoredBox::create({.color = Color(0x80FFFFFF)})})});
  };
  tester.pumpWidget(Stack::create({.children = {ColoredBox::create({.color = Color(0xFF2A70E0), .child = SizedBox::expand({})}),
                                                card()}}));
  const auto misses = blurs().misses();
  for (double to : {230.0, 261.0, 300.0}) {
    *top = to;
    tester.pumpWidget(Stack::create({.children = {ColoredBox::create({.color = Color(0xFF2A70E0), .child = SizedBox::expand({})}),
                                                  card()}}));
    EXPECT_TRUE(samePixels(tester.view().frame(), tester.paintWhole())) << to;
  }
  EXPECT_EQ(blurs().misses(), misses);
  EXPECT_GE(blurs().hits(), 3u);
}

TEST_P(FrostedSheetTest, TheGallerySheetDraggedWithItsShadowPaintsAsAWholeRepaint) {
  // The gallery's sheet casts a shadow above its rounded top, outside its content.
  tester.pumpWidget(gallery::page(sheet));
  sheet->jumpTo(0.41);
  tester.pump();
  for (double to : {0.42, 0.44, 0.55, 0.3, 0.31}) {
    const auto misses = blurs().misses();
    sheet->jumpTo(to);
    tester.pump();
    EXPECT_FALSE(damage().full) << to;
    // Where the blur reads after the drag is known before painting: it is painted (and
    // blurred) once, not met beyond the damage and painted again.
    EXPECT_EQ(blurs().misses() - misses, 1u) << to;
    EXPECT_TRUE(samePixels(tester.view().frame(), tester.paintWhole())) << to;
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, RetainedFrameTest, ::testing::Values(1.0, 2.0));
INSTANTIATE_TEST_SUITE_P(Ratios, FrostedSheetTest, ::testing::Values(1.0, 2.0));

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
