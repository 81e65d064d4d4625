#include "platform/toolkit/ui/animation/simulation/spring_simulation.h"

#include <cmath>
#include <stdexcept>

namespace korvel::toolkit::ui {

SpringDescription SpringDescription::withDampingRatio(double mass, double stiffness, double ratio) {
  return {mass, stiffness, ratio * 2.0 * std::sqrt(mass * stiffness)};
}

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                                   Tolerance tolerance)
    : Simulation(tolerance), _end(end) {
  if (!(spring.mass > 0) || !(spring.stiffness > 0) || !(spring.damping >= 0)) {
    throw std::invalid_argument("SpringSimulation: mass and stiffness must be positive, damping not negative");
  }
  const double m = spring.mass, c = spring.damping, k = spring.stiffness;
  const double x0 = start - end;  // displacement from rest
  const double v0 = velocity;
  const double discriminant = c * c - 4 * m * k;
  // A ratio within a part in a billion of critical counts as critical: the other forms
  // divide by the roots' distance, which vanishes there.
  if (std::abs(discriminant) <= 1e-9 * (c * c + 4 * m * k)) {
    _type = SpringType::criticallyDamped;
    _r1 = -c / (2 * m);
    _c1 = x0;
    _c2 = v0 - _r1 * x0;
  } else if (discriminant > 0) {
    _type = SpringType::overDamped;
    const double root = std::sqrt(discriminant);
    _r1 = (-c - root) / (2 * m);
    _r2 = (-c + root) / (2 * m);
    _c2 = (v0 - _r1 * x0) / (_r2 - _r1);
    _c1 = x0 - _c2;
  } else {
    _type = SpringType::underDamped;
    _w = std::sqrt(-discriminant) / (2 * m);
    _r1 = -c / (2 * m);
    _c1 = x0;
    _c2 = (v0 - _r1 * x0) / _w;
  }
}

double SpringSimulation::x(double t) const {
  switch (_type) {
    case SpringType::criticallyDamped:
      return _end + (_c1 + _c2 * t) * std::exp(_r1 * t);
    case SpringType::overDamped:
      return _end + _c1 * std::exp(_r1 * t) + _c2 * std::exp(_r2 * t);
    case SpringType::underDamped:
      return _end + std::exp(_r1 * t) * (_c1 * std::cos(_w * t) + _c2 * std::sin(_w * t));
  }
  return _end;
}

double SpringSimulation::dx(double t) const {
  switch (_type) {
    case SpringType::criticallyDamped: {
      const double e = std::exp(_r1 * t);
      return _r1 * (_c1 + _c2 * t) * e + _c2 * e;
    }
    case SpringType::overDamped:
      return _c1 * _r1 * std::exp(_r1 * t) + _c2 * _r2 * std::exp(_r2 * t);
    case SpringType::underDamped: {
      const double e = std::exp(_r1 * t);
      const double cosine = std::cos(_w * t), sine = std::sin(_w * t);
      return e * ((_c2 * _w + _r1 * _c1) * cosine + (_r1 * _c2 - _c1 * _w) * sine);
    }
  }
  return 0.0;
}

bool SpringSimulation::isDone(double t) const {
  return nearZero(x(t) - _end, tolerance().distance) && nearZero(dx(t), tolerance().velocity);
}

}  // namespace korvel::toolkit::ui
