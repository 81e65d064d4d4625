#include "platform/toolkit/ui/animation/simulation/friction_simulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/toolkit/ui/animation/simulation/clamped_simulation.h"

namespace korvel::toolkit::ui {

FrictionSimulation::FrictionSimulation(double drag, double position, double velocity, Tolerance tolerance)
    : Simulation(tolerance), _drag(drag), _logDrag(std::log(drag)), _position(position), _velocity(velocity) {
  if (!(drag > 0.0 && drag < 1.0)) throw std::invalid_argument("FrictionSimulation: drag must lie in (0, 1)");
}

double FrictionSimulation::x(double t) const {
  return _position + _velocity * (std::pow(_drag, t) - 1.0) / _logDrag;
}

double FrictionSimulation::dx(double t) const { return _velocity * std::pow(_drag, t); }

bool FrictionSimulation::isDone(double t) const { return std::abs(dx(t)) < tolerance().velocity; }

double FrictionSimulation::finalX() const { return _position - _velocity / _logDrag; }

std::optional<double> FrictionSimulation::timeAtX(double target) const {
  if (target == _position) return 0.0;
  if (_velocity == 0.0) return std::nullopt;
  // Solve x(t) = target: drag^t = 1 + (target − p)·ln(drag)/v.
  const double base = 1.0 + (target - _position) * _logDrag / _velocity;
  if (!(base > 0.0) || base > 1.0) return std::nullopt;  // beyond the resting point, or behind
  return std::log(base) / _logDrag;
}

ClampedSimulation::ClampedSimulation(std::shared_ptr<const Simulation> inner, double xMin, double xMax,
                                     double dxMin, double dxMax)
    : Simulation(inner ? inner->tolerance() : Tolerance{}),
      _inner(std::move(inner)),
      _xMin(xMin),
      _xMax(xMax),
      _dxMin(dxMin),
      _dxMax(dxMax) {
  if (!_inner) throw std::invalid_argument("ClampedSimulation: inner simulation required");
}

double ClampedSimulation::x(double t) const { return std::clamp(_inner->x(t), _xMin, _xMax); }

double ClampedSimulation::dx(double t) const { return std::clamp(_inner->dx(t), _dxMin, _dxMax); }

}  // namespace korvel::toolkit::ui
