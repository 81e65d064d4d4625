#pragma once

// RenderView: the root of the render tree, the size of the view. It lays its one box child
// out with tight constraints of the view's logical size and paints frames into a Canvas at
// the view's device-pixel ratio.
//
//   auto view = std::make_shared<RenderView>(ViewConfiguration{.size = {400, 720}, .devicePixelRatio = 2});
//   pipeline.setRootNode(view);            // attaches and schedules the first layout
//   view->setChild(box);
//   pipeline.flushLayout();
//   QImage frame = view->paintToImage();    // 800 x 1440 pixels, devicePixelRatio 2
//   view->paintFrame(canvas);              // or into a canvas the back end owns
//   BoxHitTestResult hits; view->hitTest(hits, {10, 10});   // innermost first, view last

#include <memory>

#include <QImage>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"

namespace korvel::toolkit::ui {

struct ViewConfiguration {
  Size size;
  double devicePixelRatio = 1.0;
  constexpr bool operator==(const ViewConfiguration&) const = default;
};

class RenderView final : public RenderObject {
 public:
  explicit RenderView(ViewConfiguration configuration = {});
  ~RenderView() override;

  const ViewConfiguration& configuration() const { return _configuration; }
  // A new size or ratio lays the tree out again.
  void setConfiguration(ViewConfiguration configuration);
  Size size() const { return _configuration.size; }

  RenderBox* child() const { return _child.get(); }
  void setChild(std::shared_ptr<RenderBox> child);
  void setChildRenderObject(std::shared_ptr<RenderObject> child) override;
  void visitChildren(const std::function<void(RenderObject& child)>& fn) const override;
  void setupParentData(RenderObject& child) override;

  void attach(PipelineOwner& owner) override;
  // The root's layer is the whole frame.
  bool isRepaintBoundary() const override { return true; }

  // What sits under `position` (view coordinates): the child's path, then the view.
  bool hitTest(BoxHitTestResult& result, Offset position);
  // For the pointer dispatcher, which hands a plain result.
  bool hitTest(HitTestResult& result, Offset position);

  // Paints the whole tree into `canvas` (cleared to `background` first when given).
  void paintFrame(Canvas& canvas, std::optional<Color> background = std::nullopt);
  // A fresh image of the view at its device-pixel ratio, transparent under the tree.
  QImage paintToImage(std::optional<Color> background = std::nullopt);

  void paint(PaintingContext& context, Offset offset) override;
  Rect paintBounds() const override { return Rect::fromOffsetSize({}, _configuration.size); }

 protected:
  void performLayout() override;
  std::string debugDescribeProperties() const override;

 private:
  ViewConfiguration _configuration;
  std::shared_ptr<RenderBox> _child;
};

}  // namespace korvel::toolkit::ui
