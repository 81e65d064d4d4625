// RenderCustomPaint: painting at the box's offset, shouldRepaint deciding whether a new
// painter repaints, repaint sources, and the painters' say in hit testing.

#include "platform/toolkit/ui/rendering/effects/render_custom_paint.h"

#include <gmock/gmock.h>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_positioned_box.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

// Fills its box with `color` and counts its paints (shared, as painters are replaced).
class FillPainter final : public CustomPainter {
 public:
  FillPainter(Color color, std::shared_ptr<int> paints, RepaintSourceRef repaint = nullptr,
              std::optional<bool> hit = std::nullopt)
      : CustomPainter(std::move(repaint)), _color(color), _paints(std::move(paints)), _hit(hit) {}
  void paint(Canvas& canvas, Size size) const override {
    ++*_paints;
    canvas.drawRect(Rect::fromOffsetSize({}, size), Paint::fill(_color));
    canvas.save();  // left open on purpose: the render object must restore it
    canvas.translate(1000, 1000);
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    return static_cast<const FillPainter&>(old)._color != _color;
  }
  std::optional<bool> hitTest(Offset) const override { return _hit; }

 private:
  Color _color;
  std::shared_ptr<int> _paints;
  std::optional<bool> _hit;
};

class OtherPainter final : public CustomPainter {
 public:
  void paint(Canvas&, Size) const override {}
  bool shouldRepaint(const CustomPainter&) const override { return false; }
};

class Ticker final : public async::ChangeNotifier {
 public:
  void tick() { notifyListeners(); }
};

class CustomPaintTest : public ::testing::Test {
 protected:
  CustomPaintTest() : pipeline([this] { ++visualUpdates; }) {
    view = std::make_shared<RenderView>(ViewConfiguration{.size = {100, 100}});
    pipeline.setRootNode(view);
    // Centred at 40,40 with a 20x20 size.
    align = std::make_shared<RenderPositionedBox>();
    view->setChild(align);
  }

  // Lays out and paints a frame, then forgets what was asked so far.
  QImage frame() {
    pipeline.flushLayout();
    QImage image = view->paintToImage(Color(0xFFFFFFFF));
    visualUpdates = 0;
    return image;
  }

  int visualUpdates = 0;
  PipelineOwner pipeline;
  std::shared_ptr<RenderView> view;
  std::shared_ptr<RenderPositionedBox> align;
  std::shared_ptr<int> paints = std::make_shared<int>(0);
};

TEST_F(CustomPaintTest, PaintsInItsBoxAndRestoresTheCanvas) {
  auto box = std::make_shared<RenderCustomPaint>(std::make_shared<FillPainter>(Color(0xFFFF0000), paints), nullptr,
                                                 Size(20, 20));
  auto front = std::make_shared<FillPainter>(Color(0x800000FF), paints);
  box->setForegroundPainter(front);
  align->setChild(box);
  const QImage image = frame();
  EXPECT_EQ(*paints, 2);
  EXPECT_EQ(box->size(), Size(20, 20));
  // Red under half-transparent blue inside, white outside: the foreground painter's
  // translation did not leak into the painting after the background one.
  EXPECT_TRUE(layout_testing::pixel(image, 45, 45).red() > 100 && layout_testing::pixel(image, 45, 45).blue() > 100);
  EXPECT_EQ(layout_testing::pixel(image, 35, 45), Color(0xFFFFFFFF));
}

TEST_F(CustomPaintTest, ShouldRepaintDecidesWhetherANewPainterRepaints) {
  auto box = std::make_shared<RenderCustomPaint>(std::make_shared<FillPainter>(Color(0xFFFF0000), paints), nullptr,
                                                 Size(20, 20));
  align->setChild(box);
  frame();
  ASSERT_FALSE(box->needsPaint());

  // An equal painter: not marked, no frame asked for.
  box->setPainter(std::make_shared<FillPainter>(Color(0xFFFF0000), paints));
  EXPECT_FALSE(box->needsPaint());
  EXPECT_EQ(visualUpdates, 0);

  box->setPainter(std::make_shared<FillPainter>(Color(0xFF00FF00), paints));
  EXPECT_TRUE(box->needsPaint());
  EXPECT_GT(visualUpdates, 0);
  EXPECT_EQ(layout_testing::pixel(frame(), 45, 45), Color(0xFF00FF00));

  // A painter of another type always repaints.
  box->setPainter(std::make_shared<OtherPainter>());
  EXPECT_TRUE(box->needsPaint());
}

TEST_F(CustomPaintTest, RepaintSourceRepaintsWhileAttached) {
  auto ticker = std::make_shared<Ticker>();
  auto box = std::make_shared<RenderCustomPaint>(
      std::make_shared<FillPainter>(Color(0xFFFF0000), paints, RepaintSource::of(ticker)), nullptr, Size(20, 20));
  align->setChild(box);
  frame();
  EXPECT_TRUE(ticker->hasListeners());
  ticker->tick();
  EXPECT_TRUE(box->needsPaint());
  EXPECT_GT(visualUpdates, 0);

  // A replacement painter with the same source keeps listening; removal stops it.
  box->setPainter(std::make_shared<FillPainter>(Color(0xFFFF0000), paints, RepaintSource::of(ticker)));
  EXPECT_TRUE(ticker->hasListeners());
  align->setChild(nullptr);
  EXPECT_FALSE(ticker->hasListeners());
}

TEST_F(CustomPaintTest, PaintersDecideHits) {
  auto box = std::make_shared<RenderCustomPaint>(
      std::make_shared<FillPainter>(Color(0xFFFF0000), paints, nullptr, false), nullptr, Size(20, 20));
  align->setChild(box);
  frame();
  BoxHitTestResult missed;
  view->hitTest(missed, {50, 50});
  for (const auto& node : missed.renderPath()) EXPECT_NE(node.get(), box.get());

  box->setPainter(std::make_shared<FillPainter>(Color(0xFFFF0000), paints));  // unset: the whole box
  BoxHitTestResult hit;
  view->hitTest(hit, {50, 50});
  ASSERT_FALSE(hit.renderPath().empty());
  EXPECT_EQ(hit.renderPath().front().get(), box.get());
}

}  // namespace
}  // namespace korvel::toolkit::ui
