#pragma once

// RenderRotatedBox: rotates its child by whole quarter turns (clockwise) before layout, so
// a sideways label takes the room it needs sideways: an odd number of turns swaps the
// child's width and height (constraints and size). Hit testing follows the rotation.

#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderRotatedBox final : public RenderBoxWithChild {
 public:
  explicit RenderRotatedBox(int quarterTurns = 0) : _quarterTurns(quarterTurns) {}

  int quarterTurns() const { return _quarterTurns; }
  void setQuarterTurns(int turns);

  void paint(PaintingContext& context, Offset offset) override;
  void applyPaintTransform(const RenderObject& child, Transform& transform) const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;

 private:
  bool isVertical() const { return (_quarterTurns % 2 + 2) % 2 == 1; }
  // Child to box coordinates.
  Transform paintTransform() const;

  int _quarterTurns;
};

}  // namespace korvel::toolkit::ui
