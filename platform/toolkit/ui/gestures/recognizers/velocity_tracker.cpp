#include "platform/toolkit/ui/gestures/recognizers/velocity_tracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel::toolkit::ui {

namespace {

double seconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

// The least-squares polynomial of `degree` (1 or 2) through (t[i], v[i]), with its
// coefficient of determination; nothing when the system is singular (equal times).
struct Fit {
  double coefficients[3] = {0, 0, 0};
  double confidence = 0;
};

std::optional<Fit> fitPolynomial(const std::vector<double>& t, const std::vector<double>& v, int degree) {
  const int n = degree + 1;
  // Normal equations A·c = b with A[j][k] = Σ t^(j+k), b[j] = Σ t^j·v.
  double a[3][4] = {};
  for (std::size_t i = 0; i < t.size(); ++i) {
    double powers[5] = {1, t[i], t[i] * t[i], t[i] * t[i] * t[i], t[i] * t[i] * t[i] * t[i]};
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) a[j][k] += powers[j + k];
      a[j][n] += powers[j] * v[i];
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int row = col + 1; row < n; ++row) {
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    }
    if (std::abs(a[pivot][col]) < 1e-18) return std::nullopt;
    if (pivot != col) std::swap(a[pivot], a[col]);
    for (int row = 0; row < n; ++row) {
      if (row == col) continue;
      const double factor = a[row][col] / a[col][col];
      for (int k = col; k <= n; ++k) a[row][k] -= factor * a[col][k];
    }
  }
  Fit fit;
  for (int j = 0; j < n; ++j) fit.coefficients[j] = a[j][n] / a[j][j];

  double mean = 0;
  for (double value : v) mean += value;
  mean /= static_cast<double>(v.size());
  double residual = 0, total = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    double predicted = 0, power = 1;
    for (int j = 0; j < n; ++j) {
      predicted += fit.coefficients[j] * power;
      power *= t[i];
    }
    residual += (v[i] - predicted) * (v[i] - predicted);
    total += (v[i] - mean) * (v[i] - mean);
  }
  fit.confidence = total <= 1e-12 ? 1.0 : std::max(0.0, 1.0 - residual / total);
  return fit;
}

}  // namespace

Velocity Velocity::clampMagnitude(double minValue, double maxValue) const {
  const double speed = pixelsPerSecond.distance();
  if (speed == 0.0) return *this;
  if (speed > maxValue) return {pixelsPerSecond * (maxValue / speed)};
  if (speed < minValue) return {pixelsPerSecond * (minValue / speed)};
  return *this;
}

void VelocityTracker::addPosition(time::MonoTime at, Offset position) {
  _newest = _count == 0 ? 0 : (_newest + 1) % kHistorySize;
  _samples[_newest] = {at, position};
  _count = std::min(_count + 1, kHistorySize);
}

std::optional<VelocityEstimate> VelocityTracker::getVelocityEstimate(std::optional<time::MonoTime> now) const {
  if (_count == 0) return std::nullopt;
  const Sample& newest = _samples[_newest];

  // Newest to oldest, within the horizon and without a pause.
  std::vector<double> t, x, y;
  const Sample* oldest = &newest;
  const Sample* previous = &newest;
  for (std::size_t i = 0; i < _count; ++i) {
    const Sample& s = _samples[(_newest + kHistorySize - i) % kHistorySize];
    if (newest.at - s.at > kHorizon || previous->at - s.at > kAssumePointerStopped) break;
    t.push_back(seconds(s.at - newest.at));  // 0 or negative
    x.push_back(s.position.dx);
    y.push_back(s.position.dy);
    oldest = previous = &s;
  }

  VelocityEstimate estimate;
  estimate.duration = newest.at - oldest->at;
  estimate.offset = newest.position - oldest->position;
  estimate.confidence = 1.0;
  if (now && *now - newest.at > kAssumePointerStopped) return estimate;  // still: no velocity
  if (t.size() < 2) return estimate;

  const int degree = t.size() >= 3 ? 2 : 1;
  auto fx = fitPolynomial(t, x, degree);
  auto fy = fitPolynomial(t, y, degree);
  if ((!fx || !fy) && degree == 2) {
    fx = fitPolynomial(t, x, 1);
    fy = fitPolynomial(t, y, 1);
  }
  if (!fx || !fy) return estimate;  // all samples at one instant
  // The slope at t = 0, the newest sample.
  estimate.pixelsPerSecond = Offset(fx->coefficients[1], fy->coefficients[1]);
  estimate.confidence = fx->confidence * fy->confidence;
  return estimate;
}

Velocity VelocityTracker::getVelocity(std::optional<time::MonoTime> now) const {
  const auto estimate = getVelocityEstimate(now);
  return estimate ? Velocity{estimate->pixelsPerSecond} : Velocity::zero();
}

}  // namespace korvel::toolkit::ui
