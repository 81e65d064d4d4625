// The render tree without widgets: relayout boundaries, layout after attach, transforms
// to view coordinates, hit-test paths, paint and the introspection hooks.

#include <gmock/gmock.h>

#include <QImage>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_constrained_box.h"
#include "platform/toolkit/ui/rendering/visibility/render_offstage.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_padding.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_positioned_box.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"

namespace korvel::toolkit::ui {
namespace {

using ::testing::ElementsAre;

// A leaf of a preferred size that counts its layouts, paints a colour and takes hits.
class RenderCounter final : public RenderBox {
 public:
  explicit RenderCounter(Size preferred, Color color = Color(0xFF00FF00)) : _preferred(preferred), _color(color) {}
  int layouts = 0;
  void setPreferred(Size s) {
    _preferred = s;
    markNeedsLayout();
  }
  void paint(PaintingContext& context, Offset offset) override {
    context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), Paint::fill(_color));
  }

 protected:
  void performLayout() override {
    ++layouts;
    setSize(constraints().constrain(_preferred));
  }
  bool hitTestSelf(Offset) override { return true; }

 private:
  Size _preferred;
  Color _color;
};

// Children side by side at their own sizes.
class RenderRowForTest final : public RenderBoxContainer {
 public:
  int layouts = 0;

 protected:
  void performLayout() override {
    ++layouts;
    double x = 0;
    double h = 0;
    for (auto& child : children()) {
      child->layout(constraints().loosen(), true);
      setOffsetOf(*child, {x, 0});
      x += child->size().width;
      h = std::max(h, child->size().height);
    }
    setSize(constraints().constrain({x, h}));
  }
};

class RenderTreeTest : public ::testing::Test {
 protected:
  RenderTreeTest() { pipeline.setRootNode(view); }

  std::vector<std::string> names(const std::vector<std::shared_ptr<RenderObject>>& path) {
    std::vector<std::string> out;
    for (auto& node : path) out.push_back(node->debugName());
    return out;
  }

  int visualUpdates = 0;
  PipelineOwner pipeline{[this] { ++visualUpdates; }};
  std::shared_ptr<RenderView> view = std::make_shared<RenderView>(ViewConfiguration{.size = {200, 100}});
};

TEST_F(RenderTreeTest, ARelayoutBoundaryKeepsItsParentOutOfRelayout) {
  auto row = std::make_shared<RenderRowForTest>();
  auto fixed = std::make_shared<RenderConstrainedBox>(BoxConstraints::tight({50, 50}));
  auto inside = std::make_shared<RenderCounter>(Size(10, 10));
  auto free = std::make_shared<RenderCounter>(Size(20, 20));
  fixed->setChild(inside);
  row->add(fixed);
  row->add(free);
  view->setChild(row);
  pipeline.flushLayout();
  EXPECT_EQ(row->layouts, 1);
  EXPECT_EQ(inside->size(), Size(50, 50));  // tight from its parent: its own boundary
  EXPECT_TRUE(inside->isRelayoutBoundary());
  EXPECT_FALSE(free->isRelayoutBoundary());

  inside->setPreferred({5, 5});
  EXPECT_EQ(pipeline.nodesNeedingLayoutCount(), 1u);
  pipeline.flushLayout();
  EXPECT_EQ(inside->layouts, 2);
  EXPECT_EQ(row->layouts, 1);

  // A child whose size its parent uses relays the parent out.
  free->setPreferred({30, 20});
  pipeline.flushLayout();
  EXPECT_EQ(row->layouts, 2);
  EXPECT_EQ(free->size(), Size(30, 20));
  EXPECT_GT(visualUpdates, 0);
}

TEST_F(RenderTreeTest, TransformsAndHitPathsFollowTheOffsets) {
  auto padding = std::make_shared<RenderPadding>(EdgeInsets::fromLTRB(10, 20, 0, 0));
  auto align = std::make_shared<RenderPositionedBox>(Alignment::bottomRight);
  auto leaf = std::make_shared<RenderCounter>(Size(30, 30));
  align->setChild(leaf);
  padding->setChild(align);
  view->setChild(padding);
  pipeline.flushLayout();

  // Padding puts the aligner at (10, 20), 190 x 80; the leaf sits at its bottom right.
  EXPECT_EQ(leaf->localToGlobal({0, 0}), Offset(170, 70));
  EXPECT_EQ(leaf->globalRect(), Rect::fromLTWH(170, 70, 30, 30));
  EXPECT_EQ(leaf->localToGlobal({0, 0}, align.get()), Offset(160, 50));
  EXPECT_EQ(align->localToGlobal({0, 0}, padding.get()), Offset(10, 20));
  EXPECT_EQ(leaf->globalToLocal({175, 75}), Offset(5, 5));

  BoxHitTestResult hits;
  view->hitTest(hits, {175, 75});
  EXPECT_THAT(names(hits.renderPath()), ElementsAre("RenderCounter", "RenderPositionedBox", "RenderPadding", "RenderView"));
  BoxHitTestResult miss;
  view->hitTest(miss, {15, 25});
  EXPECT_THAT(names(miss.renderPath()), ElementsAre("RenderView"));
}

TEST_F(RenderTreeTest, OffstageHidesFromPaintAndHitsButStillLaysOut) {
  auto offstage = std::make_shared<RenderOffstage>(true);
  auto align = std::make_shared<RenderPositionedBox>(Alignment::topLeft);
  auto leaf = std::make_shared<RenderCounter>(Size(30, 30), Color(0xFFFF0000));
  align->setChild(leaf);
  offstage->setChild(align);
  view->setChild(offstage);
  pipeline.flushLayout();
  EXPECT_EQ(leaf->layouts, 1);
  EXPECT_FALSE(offstage->paintsChild(*align));
  BoxHitTestResult hits;
  view->hitTest(hits, {5, 5});
  EXPECT_THAT(names(hits.renderPath()), ElementsAre("RenderView"));
  QImage frame = view->paintToImage();
  EXPECT_EQ(qAlpha(frame.pixel(5, 5)), 0);

  offstage->setOffstage(false);
  pipeline.flushLayout();
  frame = view->paintToImage(Color(0xFFFFFFFF));
  EXPECT_EQ(QColor(frame.pixel(5, 5)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(frame.pixel(100, 50)), QColor(255, 255, 255));
}

TEST_F(RenderTreeTest, PaintsAtTheDevicePixelRatio) {
  view->setConfiguration({.size = {20, 10}, .devicePixelRatio = 2});
  auto align = std::make_shared<RenderPositionedBox>(Alignment::topRight);
  align->setChild(std::make_shared<RenderCounter>(Size(5, 5)));
  view->setChild(align);
  pipeline.flushLayout();
  const QImage frame = view->paintToImage();
  EXPECT_EQ(frame.size(), QSize(40, 20));
  EXPECT_EQ(QColor(frame.pixel(39, 0)), QColor(0, 255, 0));
  EXPECT_EQ(qAlpha(frame.pixel(29, 0)), 0);
}

TEST_F(RenderTreeTest, ALayoutFailureIsReportedAndTheNextLayoutTriesAgain) {
  class RenderThrows final : public RenderBox {
   public:
    bool fail = true;
    void retry() { markNeedsLayout(); }

   protected:
    void performLayout() override {
      if (fail) throw std::runtime_error("layout broke");
      setSize(constraints().biggest());
    }
  };
  std::vector<std::string> errors;
  async::ScopedUnhandledErrorHandler recorder([&](std::exception_ptr, const std::string& where) { errors.push_back(where); });
  auto node = std::make_shared<RenderThrows>();
  view->setChild(node);
  pipeline.flushLayout();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "layout of RenderView");
  node->fail = false;
  node->retry();
  pipeline.flushLayout();
  EXPECT_EQ(node->size(), Size(200, 100));
}

TEST_F(RenderTreeTest, ChildModelRejectsWhatItCannotHold) {
  auto leaf = std::make_shared<RenderCounter>(Size(1, 1));
  EXPECT_THROW(leaf->setChildRenderObject(std::make_shared<RenderCounter>(Size(1, 1))), std::logic_error);
  auto padding = std::make_shared<RenderPadding>();
  EXPECT_THROW(padding->setChildRenderObject(std::make_shared<RenderView>()), std::logic_error);
  auto row = std::make_shared<RenderRowForTest>();
  auto a = std::make_shared<RenderCounter>(Size(1, 1));
  row->insertChildRenderObject(a, nullptr);
  EXPECT_THROW(row->insertChildRenderObject(std::make_shared<RenderCounter>(Size(1, 1)), leaf.get()), std::logic_error);
  EXPECT_THROW(padding->setChildRenderObject(a), std::logic_error);  // already has a parent
  EXPECT_EQ(a->parent(), row.get());
  EXPECT_EQ(a->depth(), row->depth() + 1);
}

}  // namespace
}  // namespace korvel::toolkit::ui
