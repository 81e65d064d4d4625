#pragma once

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/shader.h"
#include "platform/toolkit/ui/painting/tile_mode.h"

#include <numbers>
#include <optional>
#include <variant>
#include <vector>

namespace korvel::toolkit::ui {

// Gradients described relative to the box they fill (decorations), made into shaders for a
// concrete rect. Stops empty means evenly spaced colours. `rotation` turns the gradient by
// that many radians (clockwise) about the rect's centre.
//   LinearGradient{.begin = Alignment::topCenter, .end = Alignment::bottomCenter,
//                  .colors = {Color(0xFF1E3A78), Color(0xFF0A1428)}}

struct LinearGradient {
  AlignmentGeometry begin = Alignment::centerLeft;
  AlignmentGeometry end = Alignment::centerRight;
  std::vector<Color> colors;
  std::vector<double> stops;
  TileMode tileMode = TileMode::clamp;
  std::optional<double> rotation;

  ShaderRef createShader(const Rect& rect, TextDirection direction = TextDirection::ltr) const;
  bool operator==(const LinearGradient&) const = default;
};

// `radius` is a fraction of the rect's shortest side; `focal`, when set, is where the
// gradient starts (inside the circle).
struct RadialGradient {
  AlignmentGeometry center = Alignment::center;
  double radius = 0.5;
  std::vector<Color> colors;
  std::vector<double> stops;
  TileMode tileMode = TileMode::clamp;
  std::optional<AlignmentGeometry> focal;
  std::optional<double> rotation;

  ShaderRef createShader(const Rect& rect, TextDirection direction = TextDirection::ltr) const;
  bool operator==(const RadialGradient&) const = default;
};

// Angles in radians, clockwise from 3 o'clock.
struct SweepGradient {
  AlignmentGeometry center = Alignment::center;
  double startAngle = 0.0;
  double endAngle = 2 * std::numbers::pi;
  std::vector<Color> colors;
  std::vector<double> stops;
  TileMode tileMode = TileMode::clamp;
  std::optional<double> rotation;

  ShaderRef createShader(const Rect& rect, TextDirection direction = TextDirection::ltr) const;
  bool operator==(const SweepGradient&) const = default;
};

using Gradient = std::variant<LinearGradient, RadialGradient, SweepGradient>;

ShaderRef createShader(const Gradient& gradient, const Rect& rect, TextDirection direction = TextDirection::ltr);

// The gradient with every colour's opacity multiplied by `factor`.
Gradient scaleGradientOpacity(const Gradient& gradient, double factor);

// Interpolates two gradients: of the same kind with the same stops, field by field; otherwise
// the first fades out while the second fades in (as a crossfade of opacities, switching
// kind half-way). Unset ends fade from or to transparent.
std::optional<Gradient> lerpGradient(const std::optional<Gradient>& a, const std::optional<Gradient>& b, double t);

}  // namespace korvel::toolkit::ui
