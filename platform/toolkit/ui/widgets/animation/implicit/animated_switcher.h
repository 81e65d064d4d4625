#pragma once

// AnimatedSwitcher: when its child is replaced by a different one (another widget type or
// another key), the old child fades out while the new one fades in, both shown in a stack.
//
//   AnimatedSwitcher::create({.duration = 250ms,
//                             .child = Text::create({.key = ValueKey<int>::make(count), .data = label})});
//
// A child that can update the present one (same type and key) just updates it, without a
// transition; give children distinct keys to switch between widgets of one type. The first
// child shows at once. A switch during a switch lets every older child go on fading out
// from where it is. With animations disabled the switch is immediate. Children going out
// keep their state until they are gone.
//
// transitionBuilder wraps a child for a transition value (0 hidden .. 1 shown, curved by
// switchInCurve coming in and switchOutCurve going out); the default fades (Opacity).
// layoutBuilder puts the children together, the outgoing ones first (behind); the default
// is a Stack centring them.

#include <functional>

#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

struct AnimatedSwitcherProps {
  KeyRef key;
  Duration duration = kDefaultImplicitDuration;
  // The fade-out length; `duration` when absent.
  std::optional<Duration> reverseDuration;
  CurvePtr switchInCurve = Curves::linear;
  CurvePtr switchOutCurve = Curves::linear;
  std::function<WidgetPtr(WidgetPtr child, double value)> transitionBuilder;
  std::function<WidgetPtr(WidgetPtr current, WidgetList previous)> layoutBuilder;
  WidgetPtr child;
};

class AnimatedSwitcher final : public PropsWidget<AnimatedSwitcher, StatefulWidget, AnimatedSwitcherProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  static WidgetPtr defaultTransitionBuilder(WidgetPtr child, double value);
  static WidgetPtr defaultLayoutBuilder(WidgetPtr current, WidgetList previous);
};

}  // namespace korvel::toolkit::ui
