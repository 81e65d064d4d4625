#pragma once

// Implicitly animated widgets: give them a new target value and they animate to it by
// themselves over `duration` along `curve`, from wherever they stand (a change in the
// middle of a run starts a new run from the present value). With animations disabled
// (animation_settings.h) a change jumps to its end at once. onEnd is called when a run
// finishes.
//
// Writing one: props with `duration`, `curve` and `onEnd`, and a state deriving from
// ImplicitlyAnimatedState that lists its animated values in updateTweens():
//
//   class AnimatedOpacityState final : public ImplicitlyAnimatedState<AnimatedOpacity> {
//     ImplicitValue<double> _opacity;
//     void updateTweens() override { track(_opacity, widget().props.opacity); }
//     WidgetPtr build(BuildContext&) override {
//       return Opacity::create({.opacity = value(_opacity), .child = widget().props.child});
//     }
//   };
//
// Values are interpolated with TweenLerp<T> (a static T::lerp, doubles, ints);
// std::optional<T> values interpolate when both ends are set and jump otherwise.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/animation/tween.h"
#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

// The value of an animated property at t (0: begin, 1: end), as implicit animations mix.
template <class T>
struct ImplicitLerp {
  static T lerp(const T& a, const T& b, double t) { return TweenLerp<T>::lerp(a, b, t); }
};
template <class T>
struct ImplicitLerp<std::optional<T>> {
  static std::optional<T> lerp(const std::optional<T>& a, const std::optional<T>& b, double t) {
    if (a && b) return ImplicitLerp<T>::lerp(*a, *b, t);
    return t < 1.0 ? a : b;
  }
};
// Constraints mix bound by bound; an infinite bound stays infinite only when both are.
template <>
struct ImplicitLerp<BoxConstraints> {
  static BoxConstraints lerp(const BoxConstraints& a, const BoxConstraints& b, double t);
};

// One animated property: where the present run started and where it ends.
template <class T>
struct ImplicitValue {
  T begin{};
  T end{};
  T at(double t) const {
    if (t == 0.0) return begin;
    if (t == 1.0) return end;
    return ImplicitLerp<T>::lerp(begin, end, t);
  }
};

template <class W>
class ImplicitlyAnimatedState : public TickerProviderState<W> {
 public:
  void initState() override {
    const auto& p = this->widget().props;
    _controller = std::make_shared<AnimationController>(
        *this,
        AnimationControllerOptions{.value = 1.0, .duration = p.duration, .debugLabel = this->widget().typeName()});
    _controller->addListener([this] {
      if (this->mounted()) this->setState();
    });
    _controller->addStatusListener([this](AnimationStatus status) {
      if (status != AnimationStatus::completed || !this->mounted()) return;
      if (const auto& onEnd = this->widget().props.onEnd) onEnd();
    });
    _mode = Mode::initialize;
    updateTweens();
    _mode = Mode::idle;
  }

  void didUpdateWidget(const W& oldWidget) override {
    (void)oldWidget;
    _controller->setDuration(this->widget().props.duration);
    _changed = false;
    _mode = Mode::detect;
    updateTweens();
    if (_changed) {
      _mode = Mode::retarget;
      updateTweens();
      _controller->forward(0.0).ignore();
    }
    _mode = Mode::idle;
  }

  void dispose() override {
    _controller->dispose();
    TickerProviderState<W>::dispose();
  }

  // The controller of the runs (0 to 1), for subclasses that drive render objects.
  const std::shared_ptr<AnimationController>& controller() const { return _controller; }

 protected:
  // Calls track() for every animated property with its present target.
  virtual void updateTweens() = 0;

  template <class T>
  void track(ImplicitValue<T>& value, const T& target) {
    switch (_mode) {
      case Mode::initialize:
        value.begin = target;
        value.end = target;
        break;
      case Mode::detect:
        if (!(target == value.end)) _changed = true;
        break;
      case Mode::retarget:
        value.begin = value.at(progress());
        value.end = target;
        break;
      case Mode::idle:
        break;
    }
  }

  // The curved progress of the present run.
  double progress() const {
    const auto& curve = this->widget().props.curve;
    const double t = _controller->value();
    return curve ? curve->transform(t) : t;
  }

  template <class T>
  T value(const ImplicitValue<T>& v) const {
    return v.at(progress());
  }

 private:
  enum class Mode { idle, initialize, detect, retarget };

  std::shared_ptr<AnimationController> _controller;
  Mode _mode = Mode::idle;
  bool _changed = false;
};

// The run length of implicitly animated widgets whose props do not say otherwise.
inline constexpr Duration kDefaultImplicitDuration = std::chrono::milliseconds(200);

}  // namespace korvel::toolkit::ui
