#pragma once

// Curve: an easing, mapping progress t in [0, 1] to a curved progress. Every curve maps 0
// to 0 and 1 to 1 exactly; between them a curve may leave [0, 1] (overshoot, elastic).
// Curves are immutable and shared as CurvePtr; the named ones are in curves.h.

#include <memory>

namespace korvel::toolkit::ui {

class Curve;
using CurvePtr = std::shared_ptr<const Curve>;

class Curve : public std::enable_shared_from_this<Curve> {
 public:
  virtual ~Curve() = default;

  // The curved progress at t; t outside [0, 1] is clamped (a controller running past its
  // bounds must not extrapolate an easing).
  double transform(double t) const;

  // The curve mirrored in both axes (t -> 1 - f(1 - t)): an ease-in becomes an ease-out.
  // Only for curves held by a CurvePtr (std::bad_weak_ptr otherwise).
  CurvePtr flipped() const;

 protected:
  // t strictly between 0 and 1.
  virtual double transformInternal(double t) const = 0;
};

}  // namespace korvel::toolkit::ui
