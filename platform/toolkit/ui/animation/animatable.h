#pragma once

// Animatable<T>: turns a progress t (usually an Animation<double>'s value) into a T.
//
//   Tween<double> grow(0.0, 120.0);
//   double h = grow.evaluate(*controller);                   // once
//   auto height = grow.animate(controller);                  // an Animation<double> that follows
//   auto eased = Tween<Offset>(a, b).chain(CurveTween(Curves::easeOut)).animate(controller);
//
// Animatables are immutable values; animate() and chain() keep a copy.

#include <memory>
#include <utility>

#include "platform/toolkit/ui/animation/animation.h"
#include "platform/toolkit/ui/animation/curves/curve.h"

namespace korvel::toolkit::ui {

template <class T>
class Animatable;

// The animation an Animatable makes of a parent: its value is the animatable's transform of
// the parent's value; status and listeners are the parent's.
template <class T>
class AnimatedValue final : public Animation<T> {
 public:
  using typename Animation<T>::ListenerId;
  using typename Animation<T>::StatusListener;

  AnimatedValue(std::shared_ptr<Animation<double>> parent, std::shared_ptr<const Animatable<T>> animatable)
      : _parent(std::move(parent)), _animatable(std::move(animatable)) {}

  T value() const override { return _animatable->transform(_parent->value()); }
  AnimationStatus status() const override { return _parent->status(); }
  bool isAnimating() const override { return _parent->isAnimating(); }
  ListenerId addListener(std::function<void()> listener) override { return _parent->addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { _parent->removeListener(id); }
  ListenerId addStatusListener(StatusListener listener) override {
    return _parent->addStatusListener(std::move(listener));
  }
  void removeStatusListener(ListenerId id) override { _parent->removeStatusListener(id); }

  const std::shared_ptr<Animation<double>>& parent() const { return _parent; }

 private:
  std::shared_ptr<Animation<double>> _parent;
  std::shared_ptr<const Animatable<T>> _animatable;
};

template <class T>
class ChainedAnimatable;

template <class T>
class Animatable {
 public:
  virtual ~Animatable() = default;

  virtual T transform(double t) const = 0;
  // A copy of this animatable, for animations and chains that outlive it.
  virtual std::shared_ptr<const Animatable<T>> clone() const = 0;

  T evaluate(const Animation<double>& animation) const { return transform(animation.value()); }

  std::shared_ptr<Animation<T>> animate(std::shared_ptr<Animation<double>> parent) const {
    return std::make_shared<AnimatedValue<T>>(std::move(parent), clone());
  }

  // This animatable applied after `inner`: transform(t) = this->transform(inner.transform(t)).
  ChainedAnimatable<T> chain(const Animatable<double>& inner) const { return ChainedAnimatable<T>(clone(), inner.clone()); }
};

template <class T>
class ChainedAnimatable final : public Animatable<T> {
 public:
  ChainedAnimatable(std::shared_ptr<const Animatable<T>> outer, std::shared_ptr<const Animatable<double>> inner)
      : _outer(std::move(outer)), _inner(std::move(inner)) {}

  T transform(double t) const override { return _outer->transform(_inner->transform(t)); }
  std::shared_ptr<const Animatable<T>> clone() const override { return std::make_shared<ChainedAnimatable>(*this); }

 private:
  std::shared_ptr<const Animatable<T>> _outer;
  std::shared_ptr<const Animatable<double>> _inner;
};

// A curve as an animatable, for chaining under a tween.
class CurveTween final : public Animatable<double> {
 public:
  explicit CurveTween(CurvePtr curve) : _curve(std::move(curve)) {}

  double transform(double t) const override { return _curve->transform(t); }
  std::shared_ptr<const Animatable<double>> clone() const override { return std::make_shared<CurveTween>(*this); }
  const CurvePtr& curve() const { return _curve; }

 private:
  CurvePtr _curve;
};

}  // namespace korvel::toolkit::ui
