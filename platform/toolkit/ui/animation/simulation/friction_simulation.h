#pragma once

// Motion slowed by friction (a scroll coasting after a fling): the velocity decays as
// v(t) = v0·drag^t, so the position approaches start + v0·(−1/ln drag). `drag` in (0, 1):
// the fraction of velocity kept after one second (0.135 is a usual scroll drag).

#include <optional>

#include "platform/toolkit/ui/animation/simulation/simulation.h"

namespace korvel::toolkit::ui {

class FrictionSimulation final : public Simulation {
 public:
  // Throws std::invalid_argument for a drag outside (0, 1).
  FrictionSimulation(double drag, double position, double velocity, Tolerance tolerance = {});

  double x(double time) const override;
  double dx(double time) const override;
  // Slower than the tolerance's velocity.
  bool isDone(double time) const override;

  // Where the motion comes to rest.
  double finalX() const;
  // When the motion reaches `x`, or none when it never does.
  std::optional<double> timeAtX(double x) const;

 private:
  double _drag;
  double _logDrag;
  double _position;
  double _velocity;
};

}  // namespace korvel::toolkit::ui
