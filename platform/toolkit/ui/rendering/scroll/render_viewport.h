#pragma once

// RenderSingleChildViewport: shows a window of one child that is longer than the viewport
// along its axis, scrolled by a ViewportOffset.
//
//   auto viewport = std::make_shared<RenderSingleChildViewport>(AxisDirection::down, position);
//   viewport->setChild(longColumn);
//
// Layout: the child gets the viewport's cross-axis constraints and an unbounded main
// axis; the viewport is as large as its constraints allow up to the child's size, and
// reports its extent and the scroll range [0, child extent - viewport extent] to the
// offset. Paint and hit tests place the child at -pixels along the axis (reversed axis
// directions, up and left, anchor the child's far end at the viewport's near edge) and clip
// to the viewport when the child overflows it. Pixels changes repaint. A RenderLazyList
// child (running down or right) learns the window before each layout, and pixels changes
// lay it out again so that it builds the rows coming into view.

#include <memory>

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/rendering/scroll/viewport_offset.h"

namespace korvel::toolkit::ui {

class RenderLazyList;

class RenderSingleChildViewport final : public RenderBoxWithChild {
 public:
  RenderSingleChildViewport(AxisDirection axisDirection, std::shared_ptr<ViewportOffset> offset,
                            Clip clipBehavior = Clip::hardEdge);
  ~RenderSingleChildViewport() override;

  AxisDirection axisDirection() const { return _axisDirection; }
  void setAxisDirection(AxisDirection direction);
  const std::shared_ptr<ViewportOffset>& offset() const { return _offset; }
  void setOffset(std::shared_ptr<ViewportOffset> offset);
  void setClipBehavior(Clip clip);

  void attach(PipelineOwner& owner) override;
  void detach() override;
  void paint(PaintingContext& context, Offset offset) override;
  void applyPaintTransform(const RenderObject& child, Transform& transform) const override;
  std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  Axis axis() const { return axisDirectionToAxis(_axisDirection); }
  BoxConstraints childConstraints(const BoxConstraints& constraints) const;
  // Where the child's top-left sits for the present pixels.
  Offset paintOffset() const;
  bool overflows() const;
  // The lazy list the content is (or wraps); `leading`: its offset along the axis.
  RenderLazyList* lazyChild(double* leading = nullptr) const;
  void listen();
  void unlisten();

  AxisDirection _axisDirection;
  std::shared_ptr<ViewportOffset> _offset;
  Clip _clip;
  std::optional<ViewportOffset::ListenerId> _listener;
};

}  // namespace korvel::toolkit::ui
