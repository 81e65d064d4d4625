#pragma once

#include <limits>

namespace korvel::toolkit::ui {

// How close is close enough for a simulation to count as settled.
struct Tolerance {
  double distance = 1e-3;
  double time = 1e-3;
  double velocity = 1e-3;  // units per second

  bool operator==(const Tolerance&) const = default;
};

// A motion over time: position x(t) and velocity dx(t) for t in seconds from its start,
// and when it is done. Immutable; an AnimationController can run one (animateWith).
class Simulation {
 public:
  explicit Simulation(Tolerance tolerance = {}) : _tolerance(tolerance) {}
  virtual ~Simulation() = default;

  virtual double x(double time) const = 0;
  virtual double dx(double time) const = 0;
  virtual bool isDone(double time) const = 0;

  const Tolerance& tolerance() const { return _tolerance; }

 private:
  Tolerance _tolerance;
};

// Whether |value| is within `epsilon` of zero.
inline bool nearZero(double value, double epsilon) { return value > -epsilon && value < epsilon; }

}  // namespace korvel::toolkit::ui
