#pragma once

#include "platform/toolkit/ui/animation/animation.h"

namespace korvel::toolkit::ui {

// An animation that never changes: a fixed value where a view expects an animation.
// Listeners are never called, so registering them keeps nothing.
template <class T>
class AlwaysStoppedAnimation final : public Animation<T> {
 public:
  using typename Animation<T>::ListenerId;
  using typename Animation<T>::StatusListener;

  explicit AlwaysStoppedAnimation(T value, AnimationStatus status = AnimationStatus::forward)
      : _value(std::move(value)), _status(status) {}

  T value() const override { return _value; }
  AnimationStatus status() const override { return _status; }
  ListenerId addListener(std::function<void()>) override { return 0; }
  void removeListener(ListenerId) override {}
  ListenerId addStatusListener(StatusListener) override { return 0; }
  void removeStatusListener(ListenerId) override {}

 private:
  T _value;
  AnimationStatus _status;
};

}  // namespace korvel::toolkit::ui
