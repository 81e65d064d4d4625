#pragma once

// RenderAnimatedSize: a box whose size follows its child's over time. When the child's size
// changes it moves from its present size to the new one along the curve, driven by the
// controller its widget owns (AnimatedSize, widgets/animation/implicit/animated_size.h); the
// child is laid out at once at its new size, aligned inside and clipped while it does not fit.

#include <memory>
#include <optional>

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curve.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_aligning_shifted_box.h"

namespace korvel::toolkit::ui {

// The render object: its size is the animated one, driven by a controller its widget owns.
class RenderAnimatedSize final : public RenderAligningShiftedBox {
 public:
  RenderAnimatedSize(std::shared_ptr<AnimationController> controller, CurvePtr curve, AlignmentGeometry alignment,
                     TextDirection direction, Clip clip);
  ~RenderAnimatedSize() override;

  void setCurve(CurvePtr curve) { _curve = std::move(curve); }
  void setClip(Clip clip);
  // The size the box is moving to (the child's latest size); none before the first layout.
  std::optional<Size> targetSize() const;

  void paint(PaintingContext& context, Offset offset) override;
  std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;

 private:
  bool overflows() const;

  std::shared_ptr<AnimationController> _controller;
  Animation<double>::ListenerId _listener = 0;
  CurvePtr _curve;
  Clip _clip;
  bool _hasTarget = false;
  Size _from;
  Size _to;
  Size _current;
  bool _inLayout = false;
};

}  // namespace korvel::toolkit::ui
