#pragma once

// RenderFittedBox: lays its child out at its natural size (unconstrained) and scales and
// places it inside itself by a BoxFit and an alignment. With BoxFit::scaleDown a label that
// fits is drawn as is and a longer one shrinks to fit, keeping its shape: the usual way a
// button caption "scales down" instead of wrapping or overflowing.
//
//   auto fit = std::make_shared<RenderFittedBox>(BoxFit::scaleDown);
//
// The box takes the child's size within its constraints, keeping the aspect ratio where it
// can. Content that would stick out (cover, none) is cut off unless clipBehavior is none.

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/painting/images/box_fit.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderFittedBox final : public RenderProxyBox {
 public:
  explicit RenderFittedBox(BoxFit fit = BoxFit::contain, AlignmentGeometry alignment = Alignment::center,
                           TextDirection textDirection = TextDirection::ltr, Clip clipBehavior = Clip::none);

  BoxFit fit() const { return _fit; }
  void setFit(BoxFit fit);
  void setAlignment(AlignmentGeometry alignment);
  void setTextDirection(TextDirection direction);
  void setClipBehavior(Clip clip);

  // Child to box coordinates (the scale applied to the child, e.g. 0.8 when it shrank).
  Transform childTransform() const;

  void paint(PaintingContext& context, Offset offset) override;
  void applyPaintTransform(const RenderObject& child, Transform& transform) const override;
  bool paintsChild(const RenderObject& child) const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  Size sizeFor(const BoxConstraints& constraints, Size childSize) const;
  // Whether the fitted child sticks out of the box.
  bool overflows() const;

  BoxFit _fit;
  AlignmentGeometry _alignment;
  TextDirection _textDirection;
  Clip _clipBehavior;
};

}  // namespace korvel::toolkit::ui
