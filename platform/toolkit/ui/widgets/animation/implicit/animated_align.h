#pragma once

// AnimatedAlign: Align that moves its child to a new alignment (implicit_animations.h).
//
//   AnimatedAlign::create({.alignment = open ? Alignment::topCenter : Alignment::center, .child = ring});

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

struct AnimatedAlignProps {
  KeyRef key;
  AlignmentGeometry alignment = Alignment::center;
  std::optional<double> widthFactor;
  std::optional<double> heightFactor;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  std::function<void()> onEnd;
  WidgetPtr child;
};

class AnimatedAlign final : public PropsWidget<AnimatedAlign, StatefulWidget, AnimatedAlignProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
