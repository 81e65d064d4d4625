#pragma once

// ScrollPhysics: how a scroll position answers the user's moves and flings.
//
//   ClampingScrollPhysics      stops at the ends (the default; no bounce)
//   NeverScrollableScrollPhysics  ignores the user (programmatic moves still work)
//
//   ListView::create({.physics = std::make_shared<NeverScrollableScrollPhysics>(), ...})
//
// A fling (a drag ending faster than minFlingVelocity) coasts with friction: it keeps
// `frictionDrag` of its velocity after each second and travels v0 / -ln(frictionDrag)
// (about half a second's worth at the start speed), stopping early at an end. The fling
// thresholds are the gesture layer's.

#include <memory>

#include "platform/toolkit/ui/animation/simulation/simulation.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_constants.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_metrics.h"

namespace korvel::toolkit::ui {

class ScrollPhysics {
 public:
  virtual ~ScrollPhysics() = default;

  // Whether user drags move the position at all.
  virtual bool shouldAcceptUserOffset(const ScrollMetrics& metrics) const;
  // The pixel change a user drag of `offset` pixels makes (resistance, none by default).
  virtual double applyPhysicsToUserOffset(const ScrollMetrics& metrics, double offset) const;
  // The part of a move to `value` that must be refused (0: all of it is allowed).
  virtual double applyBoundaryConditions(const ScrollMetrics& metrics, double value) const;
  // The motion after the user lets go with `velocity` (pixels per second, positive
  // towards larger pixels); null when the position stays where it is.
  virtual std::shared_ptr<const Simulation> createBallisticSimulation(const ScrollMetrics& metrics,
                                                                      double velocity) const;

  double minFlingVelocity = kMinFlingVelocity;
  double maxFlingVelocity = kMaxFlingVelocity;
  double minFlingDistance = kMinFlingDistance;
  double frictionDrag = 0.135;

 protected:
  // A steady slide from `from` to `to` over `seconds` (bringing a position back in range,
  // or onto a page).
  static std::shared_ptr<const Simulation> slide(double from, double to, double seconds);
};

class ClampingScrollPhysics final : public ScrollPhysics {};

class NeverScrollableScrollPhysics final : public ScrollPhysics {
 public:
  bool shouldAcceptUserOffset(const ScrollMetrics& metrics) const override;
  std::shared_ptr<const Simulation> createBallisticSimulation(const ScrollMetrics& metrics,
                                                              double velocity) const override;
};

}  // namespace korvel::toolkit::ui
