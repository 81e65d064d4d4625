#include "platform/toolkit/ui/painting/shader.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace korvel::toolkit::ui {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

std::vector<double> evenStops(std::size_t n) {
  std::vector<double> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = n > 1 ? double(i) / double(n - 1) : 0.0;
  return s;
}

QGradient::Spread spreadFor(TileMode mode) {
  switch (mode) {
    case TileMode::repeated: return QGradient::RepeatSpread;
    case TileMode::mirror: return QGradient::ReflectSpread;
    case TileMode::clamp:
    case TileMode::decal: return QGradient::PadSpread;
  }
  return QGradient::PadSpread;
}

// Qt's stops must lie in 0..1 and ascend. Stops outside 0..1 are folded in by sampling our
// gradient at the ends. For decal, Qt pads with transparent: the gradient's own span 0..1
// then sits in Qt's span at (lead + t) / scale (the caller stretches the geometry to match)
// and transparent stops fill the rest.
QGradientStops qtStops(const GradientStops& g, TileMode mode, double lead, double scale) {
  const std::vector<double> s = g.resolvedStops();
  const bool decal = mode == TileMode::decal;
  auto map = [&](double t) { return decal ? (lead + t) / scale : t; };
  QGradientStops out;
  auto push = [&out](double pos, Color c) {
    pos = std::clamp(pos, 0.0, 1.0);
    if (!out.isEmpty() && pos <= out.back().first) pos = std::min(1.0, out.back().first + 1e-9);
    out.append({pos, c.toQColor()});
  };
  const Color none;
  if (decal && lead > 0) {
    push(0.0, none);
    push(map(0.0) - 1e-6, none);
  }
  if (s.front() > 0) push(map(0.0), g.colorAt(0.0, TileMode::clamp));
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0 && s[i] <= 1) push(map(s[i]), g.colors[i]);
  }
  if (s.back() < 1) push(map(1.0), g.colorAt(1.0, TileMode::clamp));
  if (decal) {
    push(map(1.0) + 1e-6, none);
    push(1.0, none);
  }
  return out;
}

void finish(QGradient& gradient, const GradientStops& g, TileMode mode, double lead, double scale) {
  gradient.setStops(qtStops(g, mode, lead, scale));
  gradient.setSpread(spreadFor(mode));
  // Interpolate straight colours channel by channel (not premultiplied), so a fade from a
  // colour at opacity 0 to the same colour keeps its hue throughout.
  gradient.setInterpolationMode(QGradient::ColorInterpolation);
}

QBrush withTransform(const QGradient& gradient, const std::optional<Transform>& transform) {
  QBrush brush(gradient);
  if (transform) brush.setTransform(transform->toQTransform());
  return brush;
}

}  // namespace

std::vector<double> GradientStops::resolvedStops() const {
  if (colors.size() < 2) throw std::invalid_argument("a gradient needs at least two colours");
  if (stops.empty()) return evenStops(colors.size());
  if (stops.size() != colors.size()) throw std::invalid_argument("gradient stops and colours differ in count");
  std::vector<double> s = stops;
  // Stops must not go backwards; a smaller stop is lifted to its predecessor (a hard edge).
  for (std::size_t i = 1; i < s.size(); ++i) s[i] = std::max(s[i], s[i - 1]);
  return s;
}

Color GradientStops::colorAt(double t, TileMode tileMode) const {
  switch (tileMode) {
    case TileMode::clamp: t = std::clamp(t, 0.0, 1.0); break;
    case TileMode::repeated: t = t - std::floor(t); break;
    case TileMode::mirror: {
      const double m = std::fmod(std::abs(t), 2.0);
      t = m > 1 ? 2 - m : m;
      break;
    }
    case TileMode::decal:
      if (t < 0 || t > 1) return Color();
      break;
  }
  const std::vector<double> s = resolvedStops();
  if (t <= s.front()) return colors.front();
  if (t >= s.back()) return colors.back();
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (t <= s[i]) {
      const double span = s[i] - s[i - 1];
      const double f = span > 0 ? (t - s[i - 1]) / span : 1.0;
      return Color::lerp(colors[i - 1], colors[i], f);
    }
  }
  return colors.back();
}

ShaderRef GradientShader::linear(Offset from, Offset to, GradientStops stops, TileMode tileMode,
                                 std::optional<Transform> transform) {
  if (tileMode == TileMode::decal) {
    // Stretch the line to three times its length around its middle (see qtStops).
    const Offset d = to - from;
    from = from - d;
    to = to + d;
  }
  QLinearGradient g(from.toQPointF(), to.toQPointF());
  finish(g, stops, tileMode, 1.0, 3.0);
  return std::make_shared<const GradientShader>(withTransform(g, transform));
}

ShaderRef GradientShader::radial(Offset center, double radius, GradientStops stops, TileMode tileMode,
                                 std::optional<Transform> transform, std::optional<Offset> focal) {
  // For decal the radius doubles so that the gradient's span is the inner half (see qtStops).
  const double qtRadius = tileMode == TileMode::decal ? radius * 2 : radius;
  QRadialGradient g(center.toQPointF(), qtRadius, (focal ? *focal : center).toQPointF());
  finish(g, stops, tileMode, 0.0, 2.0);
  return std::make_shared<const GradientShader>(withTransform(g, transform));
}

ShaderRef GradientShader::sweep(Offset center, GradientStops stops, TileMode tileMode, double startAngle,
                                double endAngle, std::optional<Transform> transform) {
  // Qt's conical gradient runs counter-clockwise on screen from angle 0 over one full turn.
  // Ours runs clockwise between two angles with a tile mode, so sample our gradient around the
  // whole circle: Qt position p lies at clockwise angle (1 - p) * 2pi.
  const double span = endAngle - startAngle;
  constexpr int kSamples = 360;
  QGradientStops q;
  for (int i = 0; i <= kSamples; ++i) {
    const double p = double(i) / kSamples;
    // Qt's position 0 is the seam approached from the counter-clockwise side: the end of a
    // full clockwise turn, not its start.
    const double clockwise = i == 0 ? kTwoPi - 1e-9 : (1.0 - p) * kTwoPi;
    // The angle measured from startAngle into the sweep's own 0..2pi turn.
    double a = clockwise - startAngle;
    a = a - kTwoPi * std::floor(a / kTwoPi);
    const double t = span != 0 ? a / span : 0.0;
    q.append({p, stops.colorAt(t, tileMode).toQColor()});
  }
  QConicalGradient g(center.toQPointF(), 0.0);
  g.setStops(q);
  g.setInterpolationMode(QGradient::ColorInterpolation);
  return std::make_shared<const GradientShader>(withTransform(g, transform));
}

}  // namespace korvel::toolkit::ui
