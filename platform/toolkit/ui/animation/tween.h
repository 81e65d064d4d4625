#pragma once

// Tween<T>: a straight interpolation from `begin` to `end`. t = 0 gives begin and t = 1
// gives end exactly; t outside [0, 1] (an overshooting curve) extrapolates.
//
//   Tween<double>(0, 1)    Tween<Offset>(a, b)    Tween<Size>    Tween<Rect>
//   ColorTween(Color(0xFF3DDC84), Color(0x003DDC84))    // per channel, as Color::lerp
//   Tween<int>(0, 10)      // rounds to the nearest integer; StepTween floors
//
// Any T with a static T::lerp(a, b, t) works, as does one with a TweenLerp specialisation.

#include <cmath>
#include <memory>

#include "platform/toolkit/ui/animation/animatable.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/lerp.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/size.h"

namespace korvel::toolkit::ui {

template <class T>
struct TweenLerp {
  static T lerp(const T& a, const T& b, double t) { return T::lerp(a, b, t); }
};
template <>
struct TweenLerp<double> {
  static double lerp(double a, double b, double t) { return lerpDouble(a, b, t); }
};
template <>
struct TweenLerp<int> {
  static int lerp(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }
};

template <class T>
class Tween : public Animatable<T> {
 public:
  Tween() = default;
  Tween(T begin, T end) : _begin(std::move(begin)), _end(std::move(end)) {}

  const T& begin() const { return _begin; }
  const T& end() const { return _end; }
  void setBegin(T v) { _begin = std::move(v); }
  void setEnd(T v) { _end = std::move(v); }

  // The value at t, with no special ends (subclasses change how values mix).
  virtual T lerp(double t) const { return TweenLerp<T>::lerp(_begin, _end, t); }

  T transform(double t) const override {
    if (t == 0.0) return _begin;
    if (t == 1.0) return _end;
    return lerp(t);
  }
  std::shared_ptr<const Animatable<T>> clone() const override { return std::make_shared<Tween>(*this); }

  bool operator==(const Tween& o) const { return _begin == o._begin && _end == o._end; }

 private:
  T _begin{};
  T _end{};
};

using ColorTween = Tween<Color>;
using OffsetTween = Tween<Offset>;
using SizeTween = Tween<Size>;
using RectTween = Tween<Rect>;
using IntTween = Tween<int>;

// An integer tween that rounds down: each value is held for a whole step.
class StepTween final : public Tween<int> {
 public:
  using Tween<int>::Tween;
  int lerp(double t) const override {
    return static_cast<int>(std::floor(begin() + (end() - begin()) * t));
  }
  std::shared_ptr<const Animatable<int>> clone() const override { return std::make_shared<StepTween>(*this); }
};

// A tween that always answers one value.
template <class T>
class ConstantTween final : public Tween<T> {
 public:
  explicit ConstantTween(T value) : Tween<T>(value, value) {}
  T lerp(double) const override { return this->begin(); }
  std::shared_ptr<const Animatable<T>> clone() const override { return std::make_shared<ConstantTween>(*this); }
};

}  // namespace korvel::toolkit::ui
