#pragma once

// AnimatedOpacity: Opacity that fades to a new value (implicit_animations.h).
//
//   AnimatedOpacity::create({.opacity = visible ? 1.0 : 0.0, .duration = 250ms, .child = hint});

#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

struct AnimatedOpacityProps {
  KeyRef key;
  double opacity = 1.0;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  std::function<void()> onEnd;
  WidgetPtr child;
};

class AnimatedOpacity final : public PropsWidget<AnimatedOpacity, StatefulWidget, AnimatedOpacityProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
