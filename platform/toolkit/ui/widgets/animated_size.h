#pragma once

// AnimatedSize: follows its child's size over time. When the child's size changes, this
// box grows or shrinks from its present size to the new one over `duration` along `curve`
// (the child is laid out at once at its new size, aligned inside and clipped while it does
// not fit). The first size is taken at once; with animations disabled every change is.
//
//   AnimatedSize::create({.duration = 200ms, .child = expanded ? details : summary});

#include <functional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/render_aligning_shifted_box.h"
#include "platform/toolkit/ui/widgets/implicit_animations.h"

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

struct AnimatedSizeProps {
  KeyRef key;
  AlignmentGeometry alignment = Alignment::center;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  Clip clipBehavior = Clip::hardEdge;
  WidgetPtr child;
};

class AnimatedSize final : public PropsWidget<AnimatedSize, StatefulWidget, AnimatedSizeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
