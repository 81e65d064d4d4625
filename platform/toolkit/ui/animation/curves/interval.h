#pragma once

#include "platform/toolkit/ui/animation/curves/curve.h"

namespace korvel::toolkit::ui {

// 0 until `begin`, then `curve` stretched over [begin, end], then 1: one step of a
// staggered animation. begin <= end, both in [0, 1]; begin == end is a jump at begin.
class Interval final : public Curve {
 public:
  Interval(double begin, double end, CurvePtr curve = nullptr);

  double begin() const { return _begin; }
  double end() const { return _end; }

 protected:
  double transformInternal(double t) const override;

 private:
  double _begin;
  double _end;
  CurvePtr _curve;  // null: linear
};

// 0 before `threshold`, 1 from it on.
class Threshold final : public Curve {
 public:
  explicit Threshold(double threshold);

 protected:
  double transformInternal(double t) const override { return t < _threshold ? 0.0 : 1.0; }

 private:
  double _threshold;
};

// `count` linear ramps from 0 to 1 in a row (a value that restarts, e.g. a blinking caret).
class SawTooth final : public Curve {
 public:
  explicit SawTooth(int count);

 protected:
  double transformInternal(double t) const override;

 private:
  int _count;
};

}  // namespace korvel::toolkit::ui
