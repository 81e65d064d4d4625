#pragma once

// Transitions: widgets that follow an Animation<double>, rebuilding only their own small
// subtree on every tick (the child given to them is kept as it is).
//
//   SlideTransition::create({.animation = route.animation(), .begin = {1, 0}, .child = page})   // from the right
//   FadeTransition::create({.animation = curved, .child = dialog})
//   AnimationBuilder::create({.animation = controller,
//                             .builder = [](BuildContext&, double t, const WidgetPtr& child) { ... }})
//   FractionalTranslation::create({.translation = {0, 0.5}, .child = sheet})   // half its height down
//
// SlideTransition moves its child by begin + (end - begin) * t, in fractions of the child's
// own size (so it needs no layout information). FadeTransition paints it at opacity t.

#include <functional>
#include <memory>

#include "platform/toolkit/ui/animation/animation.h"
#include "platform/toolkit/ui/rendering/animation/render_transition_translation.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

using AnimationPtr = std::shared_ptr<Animation<double>>;

struct FractionalTranslationProps {
  KeyRef key;
  Offset translation{0, 0};
  WidgetPtr child;
};

class FractionalTranslation final
    : public PropsWidget<FractionalTranslation, SingleChildRenderObjectWidget, FractionalTranslationProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

using AnimationWidgetBuilder = std::function<WidgetPtr(BuildContext& context, double value, const WidgetPtr& child)>;

struct AnimationBuilderProps {
  KeyRef key;
  AnimationPtr animation;
  AnimationWidgetBuilder builder;
  WidgetPtr child;
};

// Calls builder with the animation's value whenever it changes.
class AnimationBuilder final : public PropsWidget<AnimationBuilder, StatefulWidget, AnimationBuilderProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

struct SlideTransitionProps {
  KeyRef key;
  AnimationPtr animation;
  // The translation (fractions of the child's size) at t = 0 and at t = 1.
  Offset begin{1, 0};
  Offset end{0, 0};
  WidgetPtr child;
};

class SlideTransition final : public PropsWidget<SlideTransition, StatelessWidget, SlideTransitionProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct FadeTransitionProps {
  KeyRef key;
  AnimationPtr animation;
  WidgetPtr child;
};

class FadeTransition final : public PropsWidget<FadeTransition, StatelessWidget, FadeTransitionProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
