#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/blend_mode.h"
#include "platform/toolkit/ui/painting/color_filter.h"
#include "platform/toolkit/ui/painting/mask_filter.h"
#include "platform/toolkit/ui/painting/shader.h"

#include <optional>

namespace korvel::toolkit::ui {

enum class PaintingStyle { fill, stroke };
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
// How images are sampled when scaled: none is nearest neighbour, the others smooth.
enum class FilterQuality { none, low, medium, high };

// How a canvas draws a shape: an immutable-by-convention value with public fields.
//   Paint p; p.color = Color(0xFF3DDC84); p.style = PaintingStyle::stroke; p.strokeWidth = 2;
struct Paint {
  Color color{0xFF000000};
  PaintingStyle style = PaintingStyle::fill;
  // 0 draws a hairline one device pixel wide.
  double strokeWidth = 0;
  StrokeCap strokeCap = StrokeCap::butt;
  StrokeJoin strokeJoin = StrokeJoin::miter;
  double strokeMiterLimit = 4.0;
  bool isAntiAlias = true;
  // Fills the shape instead of `color`; the colour's alpha then scales the shader.
  ShaderRef shader;
  std::optional<MaskFilter> maskFilter;
  std::optional<ColorFilter> colorFilter;
  BlendMode blendMode = BlendMode::srcOver;
  FilterQuality filterQuality = FilterQuality::low;

  // Convenience for the common cases.
  static Paint fill(Color c) {
    Paint p;
    p.color = c;
    return p;
  }
  static Paint stroke(Color c, double width) {
    Paint p;
    p.color = c;
    p.style = PaintingStyle::stroke;
    p.strokeWidth = width;
    return p;
  }

  // Shaders compare by identity.
  bool operator==(const Paint&) const = default;
};

}  // namespace korvel::toolkit::ui
