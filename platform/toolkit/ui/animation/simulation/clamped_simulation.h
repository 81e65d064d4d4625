#pragma once

#include <limits>
#include <memory>

#include "platform/toolkit/ui/animation/simulation/simulation.h"

namespace korvel::toolkit::ui {

// Another simulation with its position kept inside [xMin, xMax] and its velocity inside
// [dxMin, dxMax]; done when the inner one is. Throws std::invalid_argument without an
// inner simulation.
class ClampedSimulation final : public Simulation {
 public:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  explicit ClampedSimulation(std::shared_ptr<const Simulation> inner, double xMin = -kInfinity,
                             double xMax = kInfinity, double dxMin = -kInfinity, double dxMax = kInfinity);

  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override { return _inner->isDone(time); }

 private:
  std::shared_ptr<const Simulation> _inner;
  double _xMin, _xMax, _dxMin, _dxMax;
};

}  // namespace korvel::toolkit::ui
