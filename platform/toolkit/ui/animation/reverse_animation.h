#pragma once

#include <memory>

#include "platform/toolkit/ui/animation/animation.h"

namespace korvel::toolkit::ui {

// 1 − the parent's value, with forward and reverse (and dismissed and completed) swapped.
class ReverseAnimation final : public Animation<double> {
 public:
  explicit ReverseAnimation(std::shared_ptr<Animation<double>> parent) : _parent(std::move(parent)) {}

  double value() const override { return 1.0 - _parent->value(); }
  AnimationStatus status() const override { return reversed(_parent->status()); }
  bool isAnimating() const override { return _parent->isAnimating(); }
  ListenerId addListener(std::function<void()> listener) override { return _parent->addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { _parent->removeListener(id); }
  ListenerId addStatusListener(StatusListener listener) override;
  void removeStatusListener(ListenerId id) override { _parent->removeStatusListener(id); }

  static AnimationStatus reversed(AnimationStatus status);

 private:
  std::shared_ptr<Animation<double>> _parent;
};

}  // namespace korvel::toolkit::ui
