#include "platform/toolkit/ui/painting/gradient.h"

#include "platform/toolkit/ui/foundation/transform.h"

#include <algorithm>

namespace korvel::toolkit::ui {
namespace {

std::optional<Transform> rotationAbout(const std::optional<double>& rotation, const Rect& rect) {
  if (!rotation || *rotation == 0) return std::nullopt;
  return Transform::rotationAbout(*rotation, rect.center());
}

std::vector<Color> scaled(const std::vector<Color>& colors, double factor) {
  std::vector<Color> out;
  out.reserve(colors.size());
  for (Color c : colors) out.push_back(c.scaleAlpha(std::clamp(factor, 0.0, 1.0)));
  return out;
}

std::vector<Color>& colorsOf(Gradient& g) {
  return std::visit([](auto& v) -> std::vector<Color>& { return v.colors; }, g);
}
const std::vector<Color>& colorsOf(const Gradient& g) {
  return std::visit([](const auto& v) -> const std::vector<Color>& { return v.colors; }, g);
}
const std::vector<double>& stopsOf(const Gradient& g) {
  return std::visit([](const auto& v) -> const std::vector<double>& { return v.stops; }, g);
}

std::vector<Color> lerpColors(const std::vector<Color>& a, const std::vector<Color>& b, double t) {
  std::vector<Color> out;
  for (std::size_t i = 0; i < a.size(); ++i) out.push_back(Color::lerp(a[i], b[i], t));
  return out;
}

}  // namespace

ShaderRef LinearGradient::createShader(const Rect& rect, TextDirection direction) const {
  return GradientShader::linear(begin.resolve(direction).withinRect(rect), end.resolve(direction).withinRect(rect),
                                {colors, stops}, tileMode, rotationAbout(rotation, rect));
}

ShaderRef RadialGradient::createShader(const Rect& rect, TextDirection direction) const {
  std::optional<Offset> focalPoint;
  if (focal) focalPoint = focal->resolve(direction).withinRect(rect);
  return GradientShader::radial(center.resolve(direction).withinRect(rect), radius * rect.shortestSide(),
                                {colors, stops}, tileMode, rotationAbout(rotation, rect), focalPoint);
}

ShaderRef SweepGradient::createShader(const Rect& rect, TextDirection direction) const {
  return GradientShader::sweep(center.resolve(direction).withinRect(rect), {colors, stops}, tileMode, startAngle,
                               endAngle, rotationAbout(rotation, rect));
}

ShaderRef createShader(const Gradient& gradient, const Rect& rect, TextDirection direction) {
  return std::visit([&](const auto& g) { return g.createShader(rect, direction); }, gradient);
}

Gradient scaleGradientOpacity(const Gradient& gradient, double factor) {
  Gradient out = gradient;
  colorsOf(out) = scaled(colorsOf(gradient), factor);
  return out;
}

std::optional<Gradient> lerpGradient(const std::optional<Gradient>& a, const std::optional<Gradient>& b, double t) {
  if (!a && !b) return std::nullopt;
  if (!a) return scaleGradientOpacity(*b, t);
  if (!b) return scaleGradientOpacity(*a, 1 - t);
  const bool sameShape = a->index() == b->index() && colorsOf(*a).size() == colorsOf(*b).size() &&
                         stopsOf(*a) == stopsOf(*b);
  if (!sameShape) return t < 0.5 ? scaleGradientOpacity(*a, 1 - 2 * t) : scaleGradientOpacity(*b, 2 * t - 1);
  Gradient out = t < 0.5 ? *a : *b;
  colorsOf(out) = lerpColors(colorsOf(*a), colorsOf(*b), t);
  // Geometry of the same kind moves along too.
  if (const auto* la = std::get_if<LinearGradient>(&*a)) {
    const auto& lb = std::get<LinearGradient>(*b);
    auto& lo = std::get<LinearGradient>(out);
    lo.begin = AlignmentGeometry::lerp(la->begin, lb.begin, t);
    lo.end = AlignmentGeometry::lerp(la->end, lb.end, t);
  } else if (const auto* ra = std::get_if<RadialGradient>(&*a)) {
    const auto& rb = std::get<RadialGradient>(*b);
    auto& ro = std::get<RadialGradient>(out);
    ro.center = AlignmentGeometry::lerp(ra->center, rb.center, t);
    ro.radius = lerpDouble(ra->radius, rb.radius, t);
  } else if (const auto* sa = std::get_if<SweepGradient>(&*a)) {
    const auto& sb = std::get<SweepGradient>(*b);
    auto& so = std::get<SweepGradient>(out);
    so.center = AlignmentGeometry::lerp(sa->center, sb.center, t);
    so.startAngle = lerpDouble(sa->startAngle, sb.startAngle, t);
    so.endAngle = lerpDouble(sa->endAngle, sb.endAngle, t);
  }
  return out;
}

}  // namespace korvel::toolkit::ui
