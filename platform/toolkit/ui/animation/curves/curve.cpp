#include "platform/toolkit/ui/animation/curves/curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/toolkit/ui/animation/curves/cubic.h"
#include "platform/toolkit/ui/animation/curves/elastic_curves.h"
#include "platform/toolkit/ui/animation/curves/interval.h"

namespace korvel::toolkit::ui {

namespace {

// A curve seen in a mirror: t -> 1 - f(1 - t).
class FlippedCurve final : public Curve {
 public:
  explicit FlippedCurve(CurvePtr curve) : _curve(std::move(curve)) {}

 protected:
  double transformInternal(double t) const override { return 1.0 - _curve->transform(1.0 - t); }

 private:
  CurvePtr _curve;
};

// One coordinate of the cubic Bézier with end points 0 and 1 and control coordinates p1, p2.
double bezier(double p1, double p2, double m) {
  const double n = 1.0 - m;
  return 3 * p1 * n * n * m + 3 * p2 * n * m * m + m * m * m;
}

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

double Curve::transform(double t) const {
  if (!(t > 0.0)) return 0.0;  // NaN counts as the start
  if (t >= 1.0) return 1.0;
  return transformInternal(t);
}

CurvePtr Curve::flipped() const { return std::make_shared<FlippedCurve>(shared_from_this()); }

double Cubic::transformInternal(double t) const {
  // x grows with the Bézier parameter (a, c in [0, 1]), so bisection finds the parameter
  // whose x is t; 1e-9 is far below anything a frame can show.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 64; ++i) {
    const double mid = (lo + hi) / 2;
    const double x = bezier(_a, _c, mid);
    if (std::abs(x - t) < 1e-9) return bezier(_b, _d, mid);
    if (x < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return bezier(_b, _d, (lo + hi) / 2);
}

Interval::Interval(double begin, double end, CurvePtr curve) : _begin(begin), _end(end), _curve(std::move(curve)) {
  if (!(begin >= 0.0 && end <= 1.0 && begin <= end)) {
    throw std::invalid_argument("Interval: need 0 <= begin <= end <= 1");
  }
}

double Interval::transformInternal(double t) const {
  if (t < _begin) return 0.0;
  if (t >= _end) return 1.0;
  const double local = (t - _begin) / (_end - _begin);
  return _curve ? _curve->transform(local) : local;
}

Threshold::Threshold(double threshold) : _threshold(threshold) {
  if (!(threshold >= 0.0 && threshold <= 1.0)) throw std::invalid_argument("Threshold: need 0 <= threshold <= 1");
}

SawTooth::SawTooth(int count) : _count(count) {
  if (count <= 0) throw std::invalid_argument("SawTooth: count must be positive");
}

double SawTooth::transformInternal(double t) const {
  const double scaled = t * _count;
  return scaled - std::floor(scaled);
}

double ElasticInCurve::transformInternal(double t) const {
  const double s = _period / 4.0;
  const double u = t - 1.0;
  return -std::pow(2.0, 10.0 * u) * std::sin((u - s) * kTwoPi / _period);
}

double ElasticOutCurve::transformInternal(double t) const {
  const double s = _period / 4.0;
  return std::pow(2.0, -10.0 * t) * std::sin((t - s) * kTwoPi / _period) + 1.0;
}

double ElasticInOutCurve::transformInternal(double t) const {
  const double s = _period / 4.0;
  const double u = 2.0 * t - 1.0;
  if (u < 0.0) return -0.5 * std::pow(2.0, 10.0 * u) * std::sin((u - s) * kTwoPi / _period);
  return std::pow(2.0, -10.0 * u) * std::sin((u - s) * kTwoPi / _period) * 0.5 + 1.0;
}

}  // namespace korvel::toolkit::ui
