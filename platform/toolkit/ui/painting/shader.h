#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/painting/tile_mode.h"

#include <QBrush>

#include <memory>
#include <optional>
#include <vector>

namespace korvel::toolkit::ui {

// What fills a paint's shape instead of its plain colour, in the canvas's local coordinates.
// A paint's colour alpha still scales the shader's output.
class Shader {
 public:
  virtual ~Shader() = default;
  // The Qt brush that draws this shader.
  virtual QBrush brush() const = 0;
};

using ShaderRef = std::shared_ptr<const Shader>;

// Colours and their positions along a gradient. Without stops the colours are spread evenly.
struct GradientStops {
  std::vector<Color> colors;
  std::vector<double> stops;

  // The stops to use: the given ones (must match the colours in count; std::invalid_argument
  // otherwise; also for fewer than two colours) or even spacing.
  std::vector<double> resolvedStops() const;
  // The colour at position t (0..1 along the gradient), after the tile mode; decal gives
  // transparent outside 0..1.
  Color colorAt(double t, TileMode tileMode) const;
};

// Gradient shaders in absolute local coordinates. Sweep angles are radians clockwise from
// the +x axis; a sweep runs clockwise from startAngle to endAngle.
class GradientShader final : public Shader {
 public:
  static ShaderRef linear(Offset from, Offset to, GradientStops stops, TileMode tileMode = TileMode::clamp,
                          std::optional<Transform> transform = std::nullopt);
  // `focal` moves the point where the gradient starts (a focal point inside the circle).
  static ShaderRef radial(Offset center, double radius, GradientStops stops, TileMode tileMode = TileMode::clamp,
                          std::optional<Transform> transform = std::nullopt,
                          std::optional<Offset> focal = std::nullopt);
  static ShaderRef sweep(Offset center, GradientStops stops, TileMode tileMode = TileMode::clamp,
                         double startAngle = 0.0, double endAngle = 6.283185307179586,
                         std::optional<Transform> transform = std::nullopt);

  explicit GradientShader(QBrush brush) : _brush(std::move(brush)) {}
  QBrush brush() const override { return _brush; }

 private:
  QBrush _brush;
};

}  // namespace korvel::toolkit::ui
