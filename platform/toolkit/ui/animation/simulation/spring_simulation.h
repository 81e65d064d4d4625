#pragma once

// A damped spring pulling a mass towards an end position:
//   m·x'' + c·x' + k·(x − end) = 0
// critically damped (c² = 4mk: fastest settle without overshoot), underdamped (c² < 4mk:
// oscillates) or overdamped (c² > 4mk: creeps). Controllers fling with it.

#include "platform/toolkit/ui/animation/simulation/simulation.h"

namespace korvel::toolkit::ui {

struct SpringDescription {
  double mass = 1.0;
  double stiffness = 100.0;
  double damping = 20.0;

  // Damping from a ratio: 1 is critical, below 1 bouncy, above 1 sluggish.
  static SpringDescription withDampingRatio(double mass, double stiffness, double ratio = 1.0);

  bool operator==(const SpringDescription&) const = default;
};

enum class SpringType { criticallyDamped, underDamped, overDamped };

class SpringSimulation final : public Simulation {
 public:
  // From `start` with `velocity` (units per second) towards `end`. Throws
  // std::invalid_argument for a non-positive mass or stiffness or a negative damping.
  SpringSimulation(SpringDescription spring, double start, double end, double velocity, Tolerance tolerance = {});

  double x(double time) const override;
  double dx(double time) const override;
  // Within the tolerance's distance of the end and slower than its velocity.
  bool isDone(double time) const override;

  SpringType type() const { return _type; }
  double end() const { return _end; }

 private:
  double _end;
  SpringType _type;
  // The displacement from the end is expressed through two roots or a frequency:
  //   critical: (c1 + c2·t)·e^(r·t)
  //   over:     c1·e^(r1·t) + c2·e^(r2·t)
  //   under:    e^(r·t)·(c1·cos(w·t) + c2·sin(w·t))
  double _r1 = 0, _r2 = 0, _w = 0, _c1 = 0, _c2 = 0;
};

}  // namespace korvel::toolkit::ui
