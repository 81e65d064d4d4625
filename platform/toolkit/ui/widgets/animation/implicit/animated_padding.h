#pragma once

// AnimatedPadding: Padding that grows or shrinks to new insets (implicit_animations.h).
//
//   AnimatedPadding::create({.padding = EdgeInsets::only({.bottom = keyboardInset}), .child = form});

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

struct AnimatedPaddingProps {
  KeyRef key;
  EdgeInsetsGeometry padding;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  std::function<void()> onEnd;
  WidgetPtr child;
};

class AnimatedPadding final : public PropsWidget<AnimatedPadding, StatefulWidget, AnimatedPaddingProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
