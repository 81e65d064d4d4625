#pragma once

#include "platform/toolkit/ui/animation/curves/curve.h"

namespace korvel::toolkit::ui {

// Springy easings that overshoot and oscillate, with an oscillation `period` (in units of
// the animation's length; 0.4 for the named curves).
class ElasticInCurve final : public Curve {
 public:
  explicit ElasticInCurve(double period = 0.4) : _period(period) {}

 protected:
  double transformInternal(double t) const override;

 private:
  double _period;
};

class ElasticOutCurve final : public Curve {
 public:
  explicit ElasticOutCurve(double period = 0.4) : _period(period) {}

 protected:
  double transformInternal(double t) const override;

 private:
  double _period;
};

class ElasticInOutCurve final : public Curve {
 public:
  explicit ElasticInOutCurve(double period = 0.4) : _period(period) {}

 protected:
  double transformInternal(double t) const override;

 private:
  double _period;
};

}  // namespace korvel::toolkit::ui
