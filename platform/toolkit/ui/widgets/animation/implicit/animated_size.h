#pragma once

// AnimatedSize: follows its child's size over time. When the child's size changes, this
// box grows or shrinks from its present size to the new one over `duration` along `curve`
// (the child is laid out at once at its new size, aligned inside and clipped while it does
// not fit). The first size is taken at once; with animations disabled every change is.
//
//   AnimatedSize::create({.duration = 200ms, .child = expanded ? details : summary});

#include <functional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/rendering/animation/render_animated_size.h"
#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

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
