#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/blend_mode.h"

#include <QImage>

#include <array>

namespace korvel::toolkit::ui {

// A per-pixel colour transform applied to what a paint draws (or to a layer).
//   ColorFilter::mode(Color(0xFFFFFFFF), BlendMode::srcIn)   // paint the shape white
//   ColorFilter::matrix({...20 values...})                  // 4x5 matrix on 0..255 RGBA
class ColorFilter {
 public:
  enum class Kind { mode, matrix };
  // Row-major 4x5: each of R', G', B', A' = r*m0 + g*m1 + b*m2 + a*m3 + m4, channels and the
  // offset m4 in 0..255, on unpremultiplied colour.
  using Matrix = std::array<double, 20>;

  // The colour drawn onto the pixels with `blendMode` (the pixels are the destination).
  static ColorFilter mode(Color color, BlendMode blendMode);
  static ColorFilter matrix(const Matrix& m);

  Kind kind() const { return _kind; }
  Color color() const { return _color; }
  BlendMode blendMode() const { return _blendMode; }
  const Matrix& values() const { return _matrix; }

  // Applies the filter to a Format_ARGB32_Premultiplied image in place.
  void apply(QImage& image) const;

  bool operator==(const ColorFilter&) const = default;

 private:
  ColorFilter() = default;

  Kind _kind = Kind::mode;
  Color _color;
  BlendMode _blendMode = BlendMode::srcOver;
  Matrix _matrix{};
};

}  // namespace korvel::toolkit::ui
