#pragma once

// TweenAnimationBuilder<T>: animates a value of type T and builds with it; a new end value
// starts a run from the present value to it.
//
//   TweenAnimationBuilder<double>::create({
//       .tween = Tween<double>(0, progress),
//       .duration = 400ms,
//       .builder = [](BuildContext&, double v, const WidgetPtr& child) { return ring(v, child); }});
//
// The first build runs from tween.begin to tween.end (with begin == end nothing moves).
// Later widgets are compared by their tween's end only: a changed end runs from the value
// shown now; a changed begin alone does nothing. With animations disabled a run jumps to its
// end. onEnd is called when a run finishes.

#include <functional>

#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

template <class T>
struct TweenAnimationBuilderProps {
  KeyRef key;
  Tween<T> tween;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  std::function<WidgetPtr(BuildContext& context, const T& value, const WidgetPtr& child)> builder;
  std::function<void()> onEnd;
  // Passed to the builder unchanged (a subtree that does not depend on the value).
  WidgetPtr child;
};

template <class T>
class TweenAnimationBuilder final
    : public PropsWidget<TweenAnimationBuilder<T>, StatefulWidget, TweenAnimationBuilderProps<T>> {
 public:
  using PropsWidget<TweenAnimationBuilder<T>, StatefulWidget, TweenAnimationBuilderProps<T>>::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

template <class T>
class TweenAnimationBuilderState final : public ImplicitlyAnimatedState<TweenAnimationBuilder<T>> {
 public:
  void initState() override {
    ImplicitlyAnimatedState<TweenAnimationBuilder<T>>::initState();
    const auto& tween = this->widget().props.tween;
    _value.begin = tween.begin();
    _value.end = tween.end();
    if (!(tween.begin() == tween.end())) this->controller()->forward(0.0).ignore();
  }

  WidgetPtr build(BuildContext& context) override {
    const auto& p = this->widget().props;
    return p.builder ? p.builder(context, this->value(_value), p.child) : p.child;
  }

 protected:
  void updateTweens() override { this->track(_value, this->widget().props.tween.end()); }

 private:
  ImplicitValue<T> _value;
};

template <class T>
std::shared_ptr<StateBase> TweenAnimationBuilder<T>::createState() const {
  return std::make_shared<TweenAnimationBuilderState<T>>();
}

}  // namespace korvel::toolkit::ui
