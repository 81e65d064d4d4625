#include "platform/toolkit/ui/widgets/scroll/scroll_physics.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/ui/animation/simulation/friction_simulation.h"

namespace korvel::toolkit::ui {
namespace {

// Slides from `start` to `end` with a constant velocity: brings a position that was left
// outside its range back in after a fling.
class SettleSimulation final : public Simulation {
 public:
  SettleSimulation(double start, double end, double seconds) : _start(start), _end(end), _seconds(seconds) {}
  double x(double t) const override { return t >= _seconds ? _end : _start + (_end - _start) * t / _seconds; }
  double dx(double t) const override { return t >= _seconds ? 0.0 : (_end - _start) / _seconds; }
  bool isDone(double t) const override { return t >= _seconds; }

 private:
  double _start, _end, _seconds;
};

}  // namespace

std::shared_ptr<const Simulation> ScrollPhysics::slide(double from, double to, double seconds) {
  return std::make_shared<SettleSimulation>(from, to, seconds);
}

bool ScrollPhysics::shouldAcceptUserOffset(const ScrollMetrics& metrics) const {
  (void)metrics;
  return true;
}

double ScrollPhysics::applyPhysicsToUserOffset(const ScrollMetrics& metrics, double offset) const {
  (void)metrics;
  return offset;
}

double ScrollPhysics::applyBoundaryConditions(const ScrollMetrics& metrics, double value) const {
  // Only the part of the move that goes (further) past an end is refused, so a position
  // already outside its range may still come back.
  if (value < metrics.pixels && metrics.pixels <= metrics.minScrollExtent) return value - metrics.pixels;
  if (value > metrics.pixels && metrics.pixels >= metrics.maxScrollExtent) return value - metrics.pixels;
  if (value < metrics.minScrollExtent && metrics.minScrollExtent < metrics.pixels)
    return value - metrics.minScrollExtent;
  if (value > metrics.maxScrollExtent && metrics.pixels < metrics.maxScrollExtent)
    return value - metrics.maxScrollExtent;
  return 0.0;
}

std::shared_ptr<const Simulation> ScrollPhysics::createBallisticSimulation(const ScrollMetrics& metrics,
                                                                           double velocity) const {
  if (metrics.outOfRange()) {
    const double target = std::clamp(metrics.pixels, metrics.minScrollExtent, metrics.maxScrollExtent);
    return slide(metrics.pixels, target, 0.2);
  }
  if (std::abs(velocity) < minFlingVelocity) return nullptr;
  if (velocity > 0 && metrics.pixels >= metrics.maxScrollExtent) return nullptr;
  if (velocity < 0 && metrics.pixels <= metrics.minScrollExtent) return nullptr;
  const double v = std::clamp(velocity, -maxFlingVelocity, maxFlingVelocity);
  // Done below a pixel per second: the motion is invisible by then.
  return std::make_shared<FrictionSimulation>(frictionDrag, metrics.pixels, v,
                                              Tolerance{.distance = 0.01, .time = 0.001, .velocity = 1.0});
}

bool NeverScrollableScrollPhysics::shouldAcceptUserOffset(const ScrollMetrics& metrics) const {
  (void)metrics;
  return false;
}

std::shared_ptr<const Simulation> NeverScrollableScrollPhysics::createBallisticSimulation(
    const ScrollMetrics& metrics, double velocity) const {
  (void)velocity;
  return ScrollPhysics::createBallisticSimulation(metrics, 0.0);
}

}  // namespace korvel::toolkit::ui
