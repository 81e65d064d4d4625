#pragma once

#include "platform/toolkit/ui/animation/curves/curve.h"

namespace korvel::toolkit::ui {

// A cubic Bézier easing from (0, 0) to (1, 1) with control points (a, b) and (c, d), as
// used by style sheets: the curve's x is time and its y the progress. a and c must lie in
// [0, 1] (x must grow with time); b and d may overshoot.
class Cubic final : public Curve {
 public:
  Cubic(double a, double b, double c, double d) : _a(a), _b(b), _c(c), _d(d) {}

  double a() const { return _a; }
  double b() const { return _b; }
  double c() const { return _c; }
  double d() const { return _d; }

  bool operator==(const Cubic& o) const { return _a == o._a && _b == o._b && _c == o._c && _d == o._d; }

 protected:
  double transformInternal(double t) const override;

 private:
  double _a, _b, _c, _d;
};

}  // namespace korvel::toolkit::ui
